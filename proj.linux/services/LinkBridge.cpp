/*
 * Logs the call, then passes the text to services::openUrl together with the function's name.
 */
#include "proj.linux/services/LinkBridge.h"

#include "engine/core/Log.h"
#include "proj.linux/services/ServiceHub.h"
#include "proj.linux/services/UrlOpener.h"

void static_AppSeries_show(const char* url) {
    engine::log("static_AppSeries_show");
    services::openUrl(services::textOf(url), "static_AppSeries_show");
}
