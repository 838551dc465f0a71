// SPDX-License-Identifier: GPL-3.0-or-later
// DPMS as a monitor that has it answers, for xfce4-power-manager on Xvfb,
// which has none: preloaded into that daemon alone. Xlib's own types, spelt out.
extern "C" {

struct _XDisplay;
using Display = _XDisplay;

namespace {
unsigned short standbyTime = 600, suspendTime = 600, offTime = 600, powerLevel = 0;
unsigned char enabled = 1;
} // namespace

int DPMSQueryExtension(Display*, int* event, int* error)
{
    *event = 0;
    *error = 0;
    return 1;
}
int DPMSCapable(Display*)
{
    return 1;
}
int DPMSGetTimeouts(Display*, unsigned short* standby, unsigned short* suspend, unsigned short* off)
{
    *standby = standbyTime;
    *suspend = suspendTime;
    *off = offTime;
    return 1;
}
int DPMSSetTimeouts(Display*, unsigned short standby, unsigned short suspend, unsigned short off)
{
    standbyTime = standby;
    suspendTime = suspend;
    offTime = off;
    return 1;
}
int DPMSEnable(Display*)
{
    enabled = 1;
    return 1;
}
int DPMSDisable(Display*)
{
    enabled = 0;
    return 1;
}
int DPMSForceLevel(Display*, unsigned short level)
{
    powerLevel = level;
    return 1;
}
int DPMSInfo(Display*, unsigned short* level, unsigned char* state)
{
    *level = powerLevel;
    *state = enabled;
    return 1;
}
}
