#pragma once

#include "platform/Pointer.h"

#include <cstdint>
#include <memory>
#include <vector>

struct wl_registry;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

// The compositor's outputs and their places in its logical layout, the coordinates its outputs are
// placed at, those a pointer's absolute motion means and those the capture overlay reads. Fed by the
// registry of a connection: each global is offered here first.
class WaylandOutputs {
public:
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        bool Contains(ScreenPoint point) const {
            return point.x >= x && point.y >= y && point.x < x + width && point.y < y + height;
        }
    };

    WaylandOutputs();
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // True when the global was an output or the output manager, and taken.
    bool OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void OnGlobalRemove(uint32_t name);

    // The layout's bounding box; empty while no output is known.
    Area Layout() const;
    // Whether the point lies on an output.
    bool OnAnOutput(ScreenPoint point) const;

    struct Output; // one wl_output and what is known of its place

private:
    void WatchLogicalPlace(Output& output);

    zxdg_output_manager_v1* m_xdgOutputManager = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
};
