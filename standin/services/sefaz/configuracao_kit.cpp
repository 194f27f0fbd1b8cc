#include "standin/services/sefaz/configuracao_kit.h"

#include "platform/core/error.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/servicos_sefaz.h"
#include "standin/services/sefaz/atendimento_sefaz.h"

#include <QSettings>

namespace standin::sefaz {

void apontarKitParaSefaz(const QString& arquivoIni, kit::TipoDocumento tipo, const QString& urlBase,
                         const QString& certificadoPem)
{
    QSettings ini(arquivoIni, QSettings::IniFormat);
    for (int cUF = 11; cUF <= 53; ++cUF)
        if (!kit::siglaUF(cUF).isEmpty())
            ini.setValue(QStringLiteral("Autorizadores/") + kit::siglaUF(cUF), QStringLiteral("SVRS"));
    for (const QString& autorizador : kit::EnderecosSefaz::autorizadoresVirtuais(tipo))
        for (const kit::Ambiente ambiente : {kit::Ambiente::Homologacao, kit::Ambiente::Producao})
            for (const kit::ServicoSefaz& servico : kit::servicosSefaz(tipo))
                ini.setValue(kit::EnderecosSefaz::secao(autorizador, ambiente) + QLatin1Char('/') + servico.nome,
                             urlBase + caminhoServico(autorizador, ambiente, servico.nome));
    if (!certificadoPem.isEmpty())
        ini.setValue(QStringLiteral("Sefaz/AutoridadesCertificadoras"), certificadoPem);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw platform::Error(QStringLiteral("Não foi possível gravar %1").arg(arquivoIni));
}

} // namespace standin::sefaz
