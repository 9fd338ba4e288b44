/*
 * Defines the messages that display implementations return as errors, such as
 * err_framebuffer_locked during a lock.
 */
#include "frontend/display.h"

const char err_display_open[] = "Display already open";
const char err_no_surface_lock[] = "No surface to lock";
const char err_no_surface_unlock[] = "No surface to unlock";
const char err_no_framebuffer[] = "No framebuffer to paint from";
const char err_framebuffer_locked[] = "Framebuffer locked";
