#include "core/FeedbackRecord.h"
