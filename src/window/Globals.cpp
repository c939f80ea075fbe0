/*
 * Defines the process-wide values; ResetProcessState repeats their initial values, so change both
 * together.
 */
#include "window/Globals.h"

std::string g_programName;
std::string g_accordingTo;
bool g_timingValid = true;
int g_secondsCounter = 0;
int g_captureState = 0;

void ResetProcessState() {
    g_programName.clear();
    g_accordingTo.clear();
    g_timingValid = true;
    g_secondsCounter = 0;
    g_captureState = 0;
}
