// Helpers of the application-model tests: empty settings stores for one test, and direct access to
// the store file and its values as another process would see them.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace kelvaron::testing {

// Empties the application's store and the former product's store when made and again when gone, so
// every test starts as a first start and leaves nothing behind.
class FreshStores {
public:
    FreshStores() { clear(); }
    ~FreshStores() { clear(); }
    FreshStores(const FreshStores&) = delete;
    FreshStores& operator=(const FreshStores&) = delete;

    static void clear() {
        QSettings own("Kelvaron", "Kelvaron");
        QSettings former("local.quirn.app", QString());
        for (QSettings* s : {&own, &former}) {
            s->clear();
            s->sync();
        }
    }
};

inline std::filesystem::path configHome() {
    return std::getenv("XDG_CONFIG_HOME");
}
inline std::filesystem::path storeFile() {
    return configHome() / "Kelvaron" / "Kelvaron.conf";
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A value of the application's store, read afresh.
inline QVariant storedValue(const QString& key) {
    QSettings store("Kelvaron", "Kelvaron");
    return store.value(key);
}
inline std::optional<std::string> storedData(const QString& key) {
    const QVariant v = storedValue(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray().toStdString();
}
inline void setStored(const QString& key, const QVariant& value, const QString& organization = "Kelvaron",
                      const QString& application = "Kelvaron") {
    QSettings store(organization, application);
    store.setValue(key, value);
    store.sync();
}

} // namespace kelvaron::testing

#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvaron::testing {

// This test program started again as a child process in one of its child modes (child_modes.cpp),
// with its standard output on a pipe. Made with fork and exec rather than QProcess, whose
// vfork-style start shares the parent's memory with the child and so confuses ThreadSanitizer's
// view of the parent.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::string& mode,
                 const std::map<std::string, std::string>& env = {}) {
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) entries.emplace_back(*e);
        entries.push_back("KELVARON_APP_TEST_CHILD=" + mode);
        for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execve(path.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads what the child wrote until `lines` lines have come, or `timeoutMs` passed without any
    // output (a guard against a hanging child), or the child closed its output.
    const std::string& readLines(int lines, int timeoutMs) {
        auto count = [&] { return int(std::count(output_.begin(), output_.end(), '\n')); };
        while (count() < lines && readSome(timeoutMs)) {
        }
        return output_;
    }
    // Everything the child wrote, up to its end.
    const std::string& readAll(int timeoutMs) {
        while (readSome(timeoutMs)) {
        }
        return output_;
    }
    void kill() { ::kill(pid_, SIGKILL); }
    void send(int signal) { ::kill(pid_, signal); }
    // The exit status as waitpid gives it.
    int wait() {
        int status = 0;
        if (!exited_) ::waitpid(pid_, &status, 0), status_ = status, exited_ = true;
        return status_;
    }

private:
    bool readSome(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    bool exited_ = false;
    int status_ = 0;
};

} // namespace kelvaron::testing
