#include "edoc_core/avisos_usuario.h"

#include <QDebug>
#include <atomic>

namespace {

class AvisosSemTela final : public IAvisosUsuario
{
public:
    void informacao(const QString& texto) override { qInfo("%s", qUtf8Printable(texto)); }
    void aviso(const QString& texto) override { qWarning("%s", qUtf8Printable(texto)); }
    void erro(const QString& texto) override { qCritical("%s", qUtf8Printable(texto)); }
    bool pergunta(const QString& texto) override
    {
        qWarning("%s (sem tela para responder: não)", qUtf8Printable(texto));
        return false;
    }
};

std::atomic<IAvisosUsuario*> avisosInstalados{nullptr};

} // namespace

void definirAvisosUsuario(IAvisosUsuario* avisos)
{
    avisosInstalados.store(avisos);
}

IAvisosUsuario& avisosUsuario()
{
    static AvisosSemTela semTela;
    IAvisosUsuario* avisos = avisosInstalados.load();
    return avisos ? *avisos : semTela;
}
