// The launcher's own version.
#pragma once

// As the servers compare it: the dots removed from "3.0.0.0".
constexpr int kLauncherVersion = 3000;
