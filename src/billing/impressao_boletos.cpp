#include "billing/impressao_boletos.h"

#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QFileInfo>

namespace billing {

bool UsuarioVisualizaDocumentos()
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG# 9096*/ MODO_EMISSAO_DOCUMENTO_EDOC FROM MERVA_RH.FUNCIONARIO "
                                "WHERE TRIM(USERNAME) = TRIM(:USUARIO)"));
    q.paramByName(QStringLiteral("USUARIO")).setAsString(BuscaUsuarioBanco());
    q.open();
    return !q.isEmpty() &&
           q.fieldByName(QStringLiteral("MODO_EMISSAO_DOCUMENTO_EDOC")).asString() == QLatin1String("V");
}

bool ImprimeBoletosGerados(const QStringList& Boletos, int Imprimir,
                           bool ImpressaoBoletoPelaTelaTituloReceber)
{
    try {
        const bool visualiza = UsuarioVisualizaDocumentos();
        const QString mesclado = MesclaPDF(Boletos, QStringLiteral("Merge.pdf"));
        if (!QFileInfo(mesclado).isFile()) {
            const QString aviso = QStringLiteral("Nenhum Boleto a Ser Impresso!");
            if (ImpressaoBoletoPelaTelaTituloReceber)
                return false;
            ui::information(aviso);
            return true;
        }
        return visualiza || Imprimir == 0 ? AbreArquivo(mesclado) : ImprimeArquivo(mesclado);
    } catch (const std::exception& e) {
        if (!ImpressaoBoletoPelaTelaTituloReceber)
            ui::error(platform::messageOf(e));
        return false;
    }
}

} // namespace billing
