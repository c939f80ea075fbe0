#pragma once

#include "platform/Pointer.h"

#include <cstdint>
#include <functional>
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
        bool operator==(const Area&) const = default;
    };

    // One wl_output and what the compositor told of it so far.
    struct Output {
        WaylandOutputs* owner = nullptr; // told of its changes
        uint32_t name = 0;               // the registry's
        wl_output* wlOutput = nullptr;
        zxdg_output_v1* xdgOutput = nullptr;
        // From wl_output, used until xdg_output says better: the mode in pixels, the scale (at least 1).
        Area fromMode;
        int scale = 1;
        // From xdg_output: the logical place in the layout.
        Area logical;
        bool hasLogical = false;

        // The place in the layout: the logical one once it has a size, else the mode's shrunk by the
        // scale.
        Area Place() const;
    };

    WaylandOutputs();
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // True when the global is an output or the output manager: those are bound here.
    bool OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void OnGlobalRemove(uint32_t name);

    enum class Change {
        Added,   // just bound: nothing is known of it yet
        Done,    // it told all of its mode and scale, after binding and after each change (wl_output.done)
        Removed, // it goes: no longer among All(), its wl_output still there
    };
    // Told of every change from then on (not of the outputs already there).
    void OnChange(std::function<void(Change, const Output&)> onChange);

    // Each output, in the order they came.
    std::vector<const Output*> All() const;
    // The layout's bounding box; empty while no output is known.
    Area Layout() const;
    // Whether the point lies on an output.
    bool OnAnOutput(ScreenPoint point) const;

private:
    struct Events; // the listeners, which tell of changes
    void WatchLogicalPlace(Output& output);
    void Tell(Change change, const Output& output) const;

    zxdg_output_manager_v1* m_xdgOutputManager = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::function<void(Change, const Output&)> m_onChange;
};
