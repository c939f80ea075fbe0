#pragma once

#include <QString>
#include <functional>

// Where the desktop hands the pointer out only when asked (the remote-desktop portal, which asks the
// person), it is asked for at the first click of a run and may be taken away again. The answers come
// later, on the main thread: nothing here blocks.
class IPointerAccess {
public:
    virtual ~IPointerAccess() = default;
    // The pointer may click now.
    virtual bool Granted() const = 0;
    // Asks for the pointer unless granted; done runs with an empty text when it is, else with what the
    // person is told. A request made while one is open is answered with it.
    virtual void Request(std::function<void(const QString& refusal)> done) = 0;
    // Runs when a granted pointer is taken away (the person ended the sharing), with what to say.
    virtual void OnLost(std::function<void(const QString& reason)> lost) = 0;
    // Where the desktop's answer is kept across starts, for desktops that can find the consent again.
    virtual void KeepGrantIn(std::function<QString()> load, std::function<void(const QString&)> save) = 0;
};
