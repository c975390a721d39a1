// The tests' view of what a renderer keeps between frames, which its own interface leaves out.
#pragma once

#include "render/base_renderer.h"

#include <cstddef>

namespace kelvaron {

struct RendererInspector {
    static std::size_t shapeCount(const BaseRenderer& r) { return r.cache_->text().shapeCount(); }
    static std::size_t keptCount(const BaseRenderer& r) { return r.cache_->kept().count(); }
};

} // namespace kelvaron
