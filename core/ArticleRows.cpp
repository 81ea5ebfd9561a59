#include "core/ArticleRows.h"
