#include "render/gl_frame_drawer.h"

// The drawer's operations are defined beside the code they share: see the
// header for where each one lives.

GlFrameDrawer& glFrameDrawer() {
    static GlFrameDrawer drawer;
    return drawer;
}
