// The window library's first file; the views arrive beside it.
namespace kelvaron::ui_detail {
int placeholder() {
    return 0;
}
} // namespace kelvaron::ui_detail
