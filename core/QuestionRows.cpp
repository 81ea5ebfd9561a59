#include "core/QuestionRows.h"
