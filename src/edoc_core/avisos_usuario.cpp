#include "edoc_core/avisos_usuario.h"

#include "edoc_core/exibir_log.h"

#include <QDebug>
#include <QDir>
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

void avisarPdfNaoAberto(IExibirLog& log, const QString& documento, const QString& caminho)
{
    const QString onde = documento + QStringLiteral(" gravado em ") + QDir::toNativeSeparators(caminho);
    log.exibirLog(onde);
    avisosUsuario().informacao(onde + QStringLiteral("\rNenhum programa para abrir arquivos PDF foi encontrado neste "
                                                     "computador: abra o arquivo por esse caminho."));
}
