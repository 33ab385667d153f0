#include "app/pages/Page.h"
#include "app/hosts/Host.h"
