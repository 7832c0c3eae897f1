#pragma once
// zolva-script run --page: the stage loop on the in-memory backend, from the first page to
// the point where the loader would start, with the pages playing what their descriptions say.
#include "RunCommand.h"

#include <nlohmann/json.hpp>

// Runs the journey on a session whose scripts ran. Nothing leaves the machine: the server
// data request, the plug-in setup and the loader's download are recorded, not made. Returns
// where the journey stopped; reached is true when the loader would start.
nlohmann::ordered_json RunJourney(RunSession& session, bool& reached);
