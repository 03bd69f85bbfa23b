/*
 * Stores both widget pointers without retaining them; the one losing focus comes first.
 */
#include "engine/core/EventFocus.h"

namespace engine {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

}  // namespace engine
