#pragma once

#include <QtCore/qglobal.h>

#if defined(SLIP_ENGINE_LIBRARY)
#define SLIP_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define SLIP_ENGINE_EXPORT Q_DECL_IMPORT
#endif
