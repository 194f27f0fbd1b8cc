#include "edoc_core/nfse/exportacao_nfse.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <exception>

void exportarXmlNFSe(ClienteManagerEdoc& cliente, IExibirLog& log, const CicloNFSe::Empresa& empresa, double id_nota,
                     const QString& caminho)
{
    try {
        log.exibirLog(QStringLiteral("Recuperando XML"));
        db::Query nota;
        nota.setSqlText(QStringLiteral("SELECT NUMERO_DOCUMENTO, DATA_EMISSAO FROM MERVA_NFE.NOTA_FISCAL "
                                       "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
        nota.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota);
        nota.open();
        if (nota.isEmpty())
            throw platform::Error(QStringLiteral("A NFS-e %1 não foi encontrada.").arg(id_nota, 0, 'f', 0));
        const QString numero = nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString().trimmed();
        const QString data = nota.fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().date().toString(
            QStringLiteral("dd/MM/yyyy"));
        QString cnpj = empresa.cnpj;
        cnpj.remove(QRegularExpression(QStringLiteral("\\D")));
        const QString link = cliente.postCampos(QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"),
                                                {{QStringLiteral("DtInicial"), data},
                                                 {QStringLiteral("DtFinal"), data},
                                                 {QStringLiteral("NInicial"), numero},
                                                 {QStringLiteral("NFinal"), numero},
                                                 {QStringLiteral("Tipo"), QStringLiteral("EMISSAO")},
                                                 {QStringLiteral("NomeCidade"), empresa.cidade},
                                                 {QStringLiteral("URL"), QStringLiteral("1")},
                                                 {QStringLiteral("CNPJ"), cnpj}});
        cliente.validaException(link);
        // The downloaded file is kept as the server gave it.
        cliente.baixarArquivo(link, QDir(caminho).filePath(numero + QStringLiteral(".xml")), false);
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao exportar XML!\r") + platform::messageOf(e));
    }
}
