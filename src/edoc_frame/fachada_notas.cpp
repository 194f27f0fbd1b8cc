// The note pages' printing and preview, shared by both managers: the routines live in edoc_core
// (DocumentosNFe); here they meet each page's selection, the kit or the server, the printer and the
// conference copies. The NFS-e page's own buttons are here too.

#include "edoc_frame/fachada_notas.h"

#include "edoc_frame/conferencia_documentos.h"
#include "edoc_frame/pagina_nfse.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/nfe/documentos_nfe.h"
#include "edoc_core/nfe/situacao_nfe.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QWidget>

namespace edoc {

namespace {

int flagNota(db::DataSet& nota, const char* nome)
{
    const db::Field* f = nota.findField(QLatin1String(nome));
    return f && !f->isNull() ? int(f->asInteger()) : 0;
}

DocumentosNFe documentosNotas(PaginaEdoc& pagina, kit::IKitNFe* kit)
{
    DocumentosNFe documentos(kit, pagina.moldura());
    documentos.gravarXml = [](double id, const QStringList& xml) { gravarXmlNFe(id, xml); };
    return documentos;
}

} // namespace

// "Imprime" of a note page: the notes, then the conference copy marked "Cancelado" when the last
// one is cancelled with the stripe.
void imprimirPaginaNotas(PaginaEdoc& pagina, kit::IKitNFe* kit, db::Query& selecao, const ServidorNFSe* nfse)
{
    IMolduraManager& m = pagina.moldura();
    try {
        QList<double> conferencia;
        if (documentosNotas(pagina, kit).imprimirNotas(selecao, m.impressora(), nfse, conferencia) &&
            !conferencia.isEmpty()) {
            report::Document copia = conferenciaNotas(conferencia, nfse != nullptr);
            copia.printerName = m.impressora();
            report::printDocument(copia);
        }
    } catch (const platform::Abort&) {
        // Stopped by the user, or its message was already shown.
    } catch (const std::exception& e) {
        // What failed stays in the log; the buttons come back with the facade's end.
        m.exibirLog(platform::messageOf(e), cor::falha());
    }
}

// "Preview" of a note page: the valid notes in one PDF, the others as a conference copy; a
// cancelled note without the stripe has none.
void previewPaginaNotas(PaginaEdoc& pagina, kit::IKitNFe* kit, db::Query& selecao, const ServidorNFSe* nfse)
{
    IMolduraManager& m = pagina.moldura();
    QList<double> conferencia;
    try {
        documentosNotas(pagina, kit).previewNotas(selecao, nfse, conferencia);
    } catch (const std::exception&) {
        // The PDFs' gathering ends quietly: what it could not do is already in the log.
    }
    if (conferencia.isEmpty())
        return;
    try {
        selecao.last();
        const bool cancelada = selecao.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("C");
        if (cancelada && flagNota(selecao, "NFE_TARJA_CANCELADA") == 0) {
            ui::warning(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"));
            return;
        }
        report::preview(conferenciaNotas(conferencia, nfse != nullptr), pagina.aba()->window());
    } catch (const std::exception& e) {
        m.exibirLog(platform::messageOf(e), cor::falha());
    }
}

// The server's work for the NFS-e page's invoices, in the company's city.
ServidorNFSe servidorNFSe(IMolduraManager& m)
{
    const QString cidade = m.parametros().fieldByName(QStringLiteral("CIDADE")).asString();
    ClienteManagerEdoc* cliente = &m.clienteManager();
    const auto identificacao = [cidade](db::DataSet& nota) {
        return net::FormFields{
            {QStringLiteral("NomeCidade"), cidade},
            {QStringLiteral("NumRPS"), nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString()},
            {QStringLiteral("SerieRPS"), nota.fieldByName(QStringLiteral("SERIE")).asString()},
            {QStringLiteral("ChaveNota"), nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString()}};
    };
    ServidorNFSe servidor;
    servidor.baixarPdf = [cliente, identificacao](db::DataSet& nota) {
        net::FormFields consulta = identificacao(nota);
        consulta.append({QStringLiteral("url"), QStringLiteral("1")});
        const QString endereco = cliente->get(QStringLiteral("/ManagerAPIWeb/nfse/imprime"), consulta).trimmed();
        cliente->validaException(endereco);
        // The number names the file: digits only, whatever the column holds.
        const QString destino =
            QDir(platform::privateTempFolder())
                .filePath(QString::number(nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asInteger()) +
                          QStringLiteral(".pdf"));
        cliente->baixarArquivo(endereco, destino);
        return destino;
    };
    servidor.imprimir = [cliente, identificacao](db::DataSet& nota) {
        net::FormFields consulta = identificacao(nota);
        // No printer named: the server prints on its default one.
        consulta.append({QStringLiteral("Impressora"), QStringLiteral("")});
        consulta.append({QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")});
        consulta.append({QStringLiteral("quantidade"), QStringLiteral("1")});
        consulta.append({QStringLiteral("Url"), QStringLiteral("0")});
        cliente->validaException(cliente->get(QStringLiteral("/ManagerAPIWeb/nfse/imprime"), consulta));
    };
    return servidor;
}


void PaginaNFSe::imprimir()
{
    const ServidorNFSe servidor = servidorNFSe(moldura());
    imprimirPaginaNotas(*this, nullptr, *selecionarNFSe(), &servidor);
}

void PaginaNFSe::preview()
{
    const ServidorNFSe servidor = servidorNFSe(moldura());
    previewPaginaNotas(*this, nullptr, *selecionarNFSe(), &servidor);
}

} // namespace edoc
