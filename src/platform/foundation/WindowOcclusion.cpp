/*
 * Works out from the X server whether some part of a window is left uncovered. of() climbs to the
 * window's frame with topLevelOf(), finds it among the root's children, then subtracts the outline
 * of each drawn window above it from its own. What remains decides between Visible and Covered; a
 * failed lookup of the window, its frame or the screen gives Unknown.
 */
#include "WindowOcclusion.h"

#include <QGuiApplication>
#include <QRect>
#include <QRegion>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct FreeXcbReply {
    // xcb allocates replies with malloc and leaves freeing them to the caller.
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeXcbReply>;

// A window manager puts a client window in a frame or two; anything deeper is not a desktop.
constexpr int kMaxDepth = 8;

// The ancestor of the window that is a child of the root (its frame), and the root.
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t* root) {
    // With a client inside a frame inside the root, the first pass moves from client to frame, and
    // the second finds the root as parent and returns the frame.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) {
            return XCB_WINDOW_NONE;
        }
        *root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            return window;
        }
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

QRect frameOutline(const xcb_get_geometry_reply_t& geometry) {
    // X gives the size without the border but the position of the border's outer corner: width 800
    // with border 2 spans 804.
    return {geometry.x, geometry.y, geometry.width + 2 * geometry.border_width,
            geometry.height + 2 * geometry.border_width};
}

} // namespace

WindowOcclusion::State WindowOcclusion::of(const QWindow* window) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none.
    if (!x11 || !x11->connection() || !window || !window->handle()) {
        return State::Unknown;
    }
    xcb_connection_t* connection = x11->connection();
    xcb_window_t root = XCB_WINDOW_NONE;
    const xcb_window_t top = topLevelOf(connection, xcb_window_t(window->winId()), &root);
    if (top == XCB_WINDOW_NONE) {
        return State::Unknown;
    }
    const XcbReply<xcb_query_tree_reply_t> stack(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!stack) {
        return State::Unknown;
    }
    const xcb_window_t* children = xcb_query_tree_children(stack.get());
    const int count = xcb_query_tree_children_length(stack.get());
    int at = 0;
    // Children are listed bottom to top, so those after the frame lie above it.
    while (at < count && children[at] != top) {
        ++at;
    }
    if (at == count) {
        return State::Unknown;
    }
    // Every question is sent before the first answer is awaited.
    const xcb_get_geometry_cookie_t ownCookie = xcb_get_geometry(connection, top);
    const xcb_get_geometry_cookie_t screenCookie = xcb_get_geometry(connection, root);
    struct Above {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Above> above;
    for (int i = at + 1; i < count; ++i) {
        above.push_back(
            {xcb_get_window_attributes(connection, children[i]), xcb_get_geometry(connection, children[i])});
    }
    const XcbReply<xcb_get_geometry_reply_t> own(xcb_get_geometry_reply(connection, ownCookie, nullptr));
    const XcbReply<xcb_get_geometry_reply_t> screen(
        xcb_get_geometry_reply(connection, screenCookie, nullptr));
    // Parts beyond the screen's edges are cut off, since they cannot be seen.
    QRegion shown = own && screen ? QRegion(frameOutline(*own) & frameOutline(*screen)) : QRegion();
    for (const Above& other : above) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, other.attributes, nullptr));
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, other.geometry, nullptr));
        // Input-only windows (a window manager's helpers) and unmapped ones draw nothing.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            // Several windows can cover the frame together: of a frame 100 wide, one takes the
            // left 60 and another the right 40, and nothing is left.
            shown -= frameOutline(*geometry);
        }
    }
    // Tested only after the loop, so that the reply to each request sent has been collected.
    if (!own || !screen) {
        return State::Unknown;
    }
    return shown.isEmpty() ? State::Covered : State::Visible;
}
