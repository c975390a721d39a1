// FrameRenderer: the one operation every chart renderer offers. A renderer draws the complete frame
// of its chart at any animation time into a bitmap; frames depend on the time alone, so they can be
// drawn in any order. A renderer keeps caches and is used by one thread at a time; several renderers
// of one chart may draw on several threads at once.
#pragma once

#include "render/bitmap.h"

#include <optional>
#include <string>

namespace kelvaron {

// A frame that could not be drawn completely, and why (German, for the user's error text).
struct RenderFailure {
    std::string reason;
    bool operator==(const RenderFailure&) const = default;
};

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    // Draws the frame at `time` seconds into the top-left width × height pixels of `bitmap`,
    // replacing what was there. `preview` draws the checkerboard behind a transparent background.
    // Returns the failure when the drawing library could not draw all of it (the pixels are then
    // incomplete and must not be passed on as the frame), none when the frame is complete.
    virtual std::optional<RenderFailure> render(Bitmap& bitmap, int width, int height, double time,
                                                bool preview) = 0;
};

} // namespace kelvaron
