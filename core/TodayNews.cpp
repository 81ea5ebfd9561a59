#include "core/TodayNews.h"
