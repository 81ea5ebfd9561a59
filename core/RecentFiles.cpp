#include "core/RecentFiles.h"
