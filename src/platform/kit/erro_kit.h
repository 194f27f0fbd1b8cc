#pragma once

#include "platform/core/error.h"

namespace kit {

// A failure of the fiscal-document kit itself: configuration, certificate, conversion, signing,
// export, printing or e-mail. Send, query and event operations report the authority's and the
// transport's failures in their reply text instead (see componentes.h). The message never holds a
// password.
class ErroKit : public platform::Error
{
public:
    using platform::Error::Error;
};

} // namespace kit
