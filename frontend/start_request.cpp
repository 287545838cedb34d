/*
 * Defines the one request record that posters and poller share.
 */
#include "frontend/start_request.h"

StartRequest startRequest;
