// The application library's first file; the model arrives beside it.
namespace kelvaron::app_detail {
int placeholder() { return 0; }
} // namespace kelvaron::app_detail
