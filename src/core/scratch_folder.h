// Moved to testing/scratch_folder.h; kept for tests written before the move.
#pragma once

#include "testing/scratch_folder.h"
