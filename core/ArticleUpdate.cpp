#include "core/ArticleUpdate.h"
