/*
 * Merges the authorised documents of the companies with MENSAGEIRO 'M' into the stored-documents
 * file. The stored list is read once, each document found in the database replaces its earlier
 * entry, and the list is written once at the end. Entries without a counterpart in the database
 * are therefore kept, and a query that raises leaves the file as it was.
 */
#include "standin/host/sefaz_demo_comum.h"

#include "platform/db/connection.h"
#include "standin/services/manager_edoc/documentos_guardados.h"

#include <QRegularExpression>
#include <QVariant>

namespace host::sefaz_demo {

void entregarAoServidor(db::Connection& conexao, const QString& arquivoDocumentos)
{
    // One row per document type: tipo and motivo go into the stored document, the other names fill
    // the query, as the three tables name their columns differently.
    const struct
    {
        const char* tipo;
        const char* motivo;
        const char* tabela;
        const char* numero;
        const char* situacao;
        const char* arquivo;
    } tipos[] = {
        {"nfe", "Autorizado o uso da NF-e", "MERVA_NFE.NOTA_FISCAL", "NUMERO_DOCUMENTO", "SITUACAO", "ARQUIVO_NFE"},
        {"cte", "Autorizado o uso do CT-e", "MERVA_FIS.CTE", "NUMERO_DOCUMENTO", "SITUACAO", "ARQUIVO_CTE"},
        {"mdfe", "Autorizado o uso do MDF-e", "MERVA_FIS.MDFE", "NUMERO_MDFE", "SITUACAO_MDFE", "ARQUIVO_MDFE"},
    };
    QList<standin::DocumentoManager> documentos = standin::manager::lerDocumentosGuardados(arquivoDocumentos);
    // Table and column names cannot be bound as parameters, so they are put into the text. For
    // mdfe, D.%3 = 'A' becomes D.SITUACAO_MDFE = 'A'.
    for (const auto& tipo : tipos) {
        // The authorised documents of the companies working through the server.
        const QString sql =
            QStringLiteral("SELECT D.CHAVE_ACESSO, D.NUMERO_PROTOCOLO, TO_CHAR(D.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS'), "
                           "D.%2, D.SERIE, D.%4 FROM %1 D WHERE D.%3 = 'A' AND D.%4 IS NOT NULL AND D.NUMERO_PROTOCOLO IS NOT NULL "
                           "AND EXISTS (SELECT 1 FROM MERVA_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = D.CODIGO_EMPRESA "
                           "AND P.MENSAGEIRO = 'M')")
                .arg(QLatin1String(tipo.tabela), QLatin1String(tipo.numero), QLatin1String(tipo.situacao),
                     QLatin1String(tipo.arquivo));
        for (const auto& linha : conexao.select(sql, {}).rows) {
            standin::DocumentoManager d;
            d.tipo = QLatin1String(tipo.tipo);
            d.chave = linha.at(0).toString();
            // The CNPJ is derived from the access key, so the query need not fetch it.
            d.cnpj = cnpjDaChave(d.chave);
            d.protocolo = linha.at(1).toString();
            d.dtAutorizacao = linha.at(2).toString();
            d.numero = linha.at(3).toString();
            d.serie = linha.at(4).toString();
            // The server keeps the authorised document's proc on one line.
            d.xml = linha.at(5).toString().remove(QRegularExpression(QStringLiteral("[\\r\\n]+")));
            // These values can be fixed because the query lets through only rows in situation 'A'
            // with a protocol and an XML.
            d.situacao = QStringLiteral("AUTORIZADA");
            d.cstat = QStringLiteral("100");
            d.motivo = QLatin1String(tipo.motivo);
            d.naAutoridade = true;
            // Type and key together identify a document. Removing the old entry first keeps a
            // repeated run from storing it twice.
            documentos.removeIf(
                [&](const standin::DocumentoManager& o) { return o.tipo == d.tipo && o.chave == d.chave; });
            documentos.append(d);
        }
    }
    standin::manager::guardarDocumentos(arquivoDocumentos, documentos);
}

} // namespace host::sefaz_demo
