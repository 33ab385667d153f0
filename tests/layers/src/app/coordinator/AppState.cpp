// The coordinator may include its flows and interfaces, never a host.
#include "app/coordinator/AppState.h"
#include "app/flows/Uphill.h"
#include "app/hosts/Host.h"
