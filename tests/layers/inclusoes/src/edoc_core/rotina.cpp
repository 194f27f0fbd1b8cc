#include "platform/ui/painel.h"
