#include "dll_safetrace/cliente_rastreabilidade.h"

#include <QByteArray>

namespace {

// The reply stays valid until the next call or until the library is unloaded: the caller copies
// it at once and never releases it.
QByteArray& ultimaResposta()
{
    static QByteArray resposta;
    return resposta;
}

QByteArrayView texto(const char* valor)
{
    return valor ? QByteArrayView(valor, qstrlen(valor)) : QByteArrayView();
}

} // namespace

// Four zero-terminated texts in the ANSI code page (Windows-1252): the service's address, the order
// document, the user and the password; the reply in the same code page. The platform has one
// calling convention, so nothing stands for the callee-cleans convention of the library's Windows
// twin.
extern "C" __attribute__((visibility("default"))) const char* envioXML(const char* url, const char* xml,
                                                                       const char* usuario, const char* senha)
{
    try {
        ultimaResposta() = dllsafetrace::enviarDocumento(texto(url), texto(xml), texto(usuario), texto(senha));
    } catch (...) {
        // Nothing may cross into the caller, which knows only the reply text.
        ultimaResposta() = QByteArrayLiteral("FALHA: erro interno da biblioteca de rastreabilidade.");
    }
    return ultimaResposta().constData();
}
