#pragma once

// The game's bridge to an outside link (the maker's page in the app store):
// logs "static_AppSeries_show" and hands the UTF-8 text to the link opener
// (UrlOpener.h), which refuses anything but an absolute http or https URL
// and opens only when the settings allow it. Returns at once; reports
// nothing back. A null text is refused like an empty one.
void static_AppSeries_show(const char* url);
