// The application model's side of a video export: the codecs offered, the suggested file name, the
// gate and start of an export on its own thread, its progress and its result on the main thread.
#include "app/app_model.h"
#include "export/export_error.h"
#include "export/video_exporter.h"
#include "model/german_reason.h"

#include <algorithm>

namespace kelvaron {

std::vector<ExportCodec> AppModel::availableCodecs() const {
    // Both the handler in configDidChange and startExport enforce the same rule, so a change here
    // has to be matched there.
    if (config_.background == BackgroundMode::transparent) return {ExportCodec::prores4444};
    return {allExportCodecs.begin(), allExportCodecs.end()};
}

std::string AppModel::suggestedFileName() const {
    const ExportSettings& s = exportSettings_;
    std::string name = "Kelvaron_";
    name += words(config_.kind).fileWord;
    name += "_";
    if (format_ == CanvasFormat::portrait) name += "9x16_";
    name += choice(s.resolution).fileWord;
    name += choice(s.frameRate).fileWord;
    name += "_";
    const CodecChoice& codec = choice(s.codec);
    name += codec.fileWord;
    if (codec.alpha && config_.background == BackgroundMode::transparent) name += "_Alpha";
    name += ".";
    name += codec.extension;
    return name;
}

void AppModel::applyCodecRule() {
    const std::vector<ExportCodec> codecs = availableCodecs();
    if (codecs.empty() || std::find(codecs.begin(), codecs.end(), exportSettings_.codec) != codecs.end())
        return;
    ExportSettings settings = exportSettings_;
    settings.codec = codecs.front();
    setExportSettings(settings);
}

void AppModel::startExport(const std::filesystem::path& to) {
    if (!parsed_ || !validation_.parsed || !validation_.errors.empty() || cancelFlag_) return;
    applyCodecRule();
    auto flag = std::make_shared<CancelFlag>();
    cancelFlag_ = flag;
    setExportProgress(0.0);
    setExportMessage(std::nullopt);
    setExportFailed(false);
    setLastExportURL(std::nullopt);

    // The thread of the previous export has handed back its result and ended; collect it.
    if (exportThread_.joinable()) exportThread_.join();
    auto news = std::make_shared<ExportNews>();
    exportNews_ = news;
    exportThread_ = std::thread([this, flag, news, config = config_, parsed = *parsed_,
                                 settings = exportSettings_, format = format_, url = to] {
        int last = -1; // the last per mille reported, private to this export
        std::exception_ptr error;
        try {
            VideoExporter::exportVideo(
                config, parsed, settings, format, url, [&](double p) { report(*news, p, last); },
                [&flag] { return flag->value(); });
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard guard(news->lock);
            news->result = ExportResult{url, error};
        }
        // The model waits for this thread before it goes, so it exists here; a wake-up still queued
        // when it goes is dropped with it.
        QMetaObject::invokeMethod(this, "deliverExportNews", Qt::QueuedConnection);
    });
}

void AppModel::reportExportProgress(double p, int& last) {
    // Uses the mailbox current at the time of the call, whereas the export thread passes the one
    // it captured.
    report(*exportNews_, p, last);
}

void AppModel::report(ExportNews& news, double p, int& last) {
    // For example 0.1234 and 0.1239 both give 123, so the second is dropped, while 0.124 gives 124
    // and is passed on.
    const int m = static_cast<int>(p * 1000); // truncated toward zero
    if (m == last) return;
    last = m;
    {
        std::lock_guard guard(news.lock);
        news.progress.push_back(p);
    }
    QMetaObject::invokeMethod(this, "deliverExportNews", Qt::QueuedConnection);
}

void AppModel::deliverExportNews() {
    std::vector<double> progress;
    std::optional<ExportResult> result;
    {
        // The contents are swapped out and the lock released before any setter runs, so signal
        // handlers cannot hold up the export thread. One call may collect several updates; the
        // wake-ups that follow then find the mailbox empty and do nothing.
        std::lock_guard guard(exportNews_->lock);
        progress.swap(exportNews_->progress);
        result.swap(exportNews_->result);
    }
    for (double p : progress) {
        // An update that arrives after the result must not bring the progress back.
        if (exportProgress_) setExportProgress(p);
    }
    if (result) finishExport(result->url, result->error);
}

void AppModel::finishExport(const std::filesystem::path& url, std::exception_ptr error) {
    if (exportThread_.joinable()) exportThread_.join();
    cancelFlag_.reset();
    setExportProgress(std::nullopt);
    if (!error) {
        setExportFailed(false);
        setLastExportURL(url);
        setExportMessage("Gespeichert: " + url.filename().string());
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ExportError& e) {
        setExportFailed(e.kind() != ExportError::Kind::cancelled);
        setExportMessage(e.errorDescription());
    } catch (const std::filesystem::filesystem_error&) {
        setExportFailed(true);
        setExportMessage("Export fehlgeschlagen: Die vorhandene Datei „" + url.filename().string() +
                         "“ konnte nicht ersetzt werden.");
    } catch (const std::exception& e) {
        setExportFailed(true);
        setExportMessage("Export fehlgeschlagen: " + germanReason(e));
    } catch (...) {
        setExportFailed(true);
        setExportMessage("Export fehlgeschlagen: unbekannter Fehler.");
    }
}

void AppModel::cancelExport() {
    if (cancelFlag_) cancelFlag_->setValue(true);
}

void AppModel::cancelAndWaitForExport() {
    cancelExport();
    if (exportThread_.joinable()) exportThread_.join();
}

} // namespace kelvaron
