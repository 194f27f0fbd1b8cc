#include "edoc_core/nfe/documentos_nfe.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/kit/componentes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

QString campo(db::DataSet& q, const char* nome)
{
    return q.fieldByName(QLatin1String(nome)).asString();
}

// A flag the selection may lack: 0 then.
int opcional(db::DataSet& q, const char* nome)
{
    const db::Field* f = q.findField(QLatin1String(nome));
    return f && !f->isNull() ? int(f->asInteger()) : 0;
}

// The NFS-e page's selection has no issue mode: its invoices are issued normally.
int formaEmissao(db::DataSet& q)
{
    const db::Field* f = q.findField(QStringLiteral("FORMA_EMISSAO"));
    return f && !f->isNull() ? int(f->asInteger()) : 1;
}

QString nomeMesclado()
{
    return QStringLiteral("Danfe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
           QStringLiteral(".pdf");
}

void exigirSelecaoNotas(db::DataSet& selecao)
{
    if (selecao.isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        throw platform::Abort();
    }
}

} // namespace

bool notaImprimivel(const QString& situacao, int forma_emissao)
{
    return situacao == QLatin1String("A") || forma_emissao != 1;
}

DocumentosNFe::DocumentosNFe(kit::IKitNFe* spdNFe, IExibirLog& log) : m_spdNFe(spdNFe), m_log(log) {}

kit::IKitNFe& DocumentosNFe::kitNFe() const
{
    if (!m_spdNFe)
        throw platform::Error(QStringLiteral("O DANFE não é impresso nesta página."));
    return *m_spdNFe;
}

QString DocumentosNFe::exportarDanfe(db::DataSet& nota)
{
    const QString chave = campo(nota, "CHAVE_ACESSO");
    const QString pdf = arquivoTemporarioMDFe(chave, QStringLiteral(".pdf"));
    if (Caminho_RTM.isEmpty())
        Caminho_RTM = QDir(kitNFe().DiretorioTemplates()).filePath(QStringLiteral("Danfe/retrato.rtm"));
    QString xml = campo(nota, "ARQUIVO_NFE");
    if (xml.isEmpty()) {
        // Authorised by the kit but never stored: the kit's own copy is the note's XML.
        QFile arquivo(QDir(kitNFe().DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-nfe.xml")));
        if (arquivo.open(QIODevice::ReadOnly)) {
            xml = QString::fromUtf8(arquivo.readAll());
            if (gravarXml)
                gravarXml(nota.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), xml.split(QStringLiteral("\r\n")));
        }
    }
    kitNFe().ExportarDanfe(QStringLiteral("1"), xml, Caminho_RTM, 1, pdf, false);
    QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner);
    return pdf;
}

bool DocumentosNFe::imprimirNotas(db::DataSet& selecao, const QString& impressora, const ServidorNFSe* nfse,
                                  QList<double>& conferencia)
{
    exigirSelecaoNotas(selecao);
    selecao.first();
    const bool modoPdf = opcional(selecao, "IMPRIME_DOCUMENTO_PDF") != 0;
    QStringList arquivos;
    QStringList ignorados;
    int impressos = 0;
    bool conferenciaCancelada = false;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const QString situacao = campo(selecao, "SITUACAO");
        const QString numero = campo(selecao, "NUMERO_DOCUMENTO");
        const bool comTarja = situacao == QLatin1String("C") && opcional(selecao, "NFE_TARJA_CANCELADA") == 1;
        conferenciaCancelada = comTarja;
        if (!notaImprimivel(situacao, formaEmissao(selecao))) {
            if (modoPdf || comTarja) {
                conferencia << selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
                if (comTarja && !modoPdf)
                    ++impressos;
                else
                    ignorados << numero;
            } else {
                ignorados << numero;
            }
            continue;
        }
        // One document that does not print must not keep the others from the printer.
        try {
            if (modoPdf)
                arquivos << (nfse ? nfse->baixarPdf(selecao) : exportarDanfe(selecao));
            else if (nfse)
                nfse->imprimir(selecao);
            else
                kitNFe().ImprimirDanfe(QStringLiteral("1"), campo(selecao, "ARQUIVO_NFE"), QString(), impressora);
            ++impressos;
        } catch (const std::exception& e) {
            m_log.exibirLog(QStringLiteral("Documento ") + numero + QStringLiteral(": ") + platform::messageOf(e),
                            edoc::cor::falha());
        }
        QCoreApplication::processEvents();
    }
    if (modoPdf && !arquivos.isEmpty()) {
        const QString mesclado = MesclaPDF(arquivos, nomeMesclado());
        if (!ImprimeArquivo(mesclado))
            m_log.exibirLog(QStringLiteral("Não foi possível imprimir ") + QDir::toNativeSeparators(mesclado),
                            edoc::cor::falha());
    }
    informarImpressao(impressos, ignorados.join(QStringLiteral(", ")));
    return conferenciaCancelada;
}

QString DocumentosNFe::previewNotas(db::DataSet& selecao, const ServidorNFSe* nfse, QList<double>& conferencia)
{
    exigirSelecaoNotas(selecao);
    if (!nfse)
        m_log.exibirLog(QStringLiteral("Buscando documentos eletrônicos..."));
    QStringList arquivos;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const QString numero = campo(selecao, "NUMERO_DOCUMENTO");
        if (!notaImprimivel(campo(selecao, "SITUACAO"),
                            formaEmissao(selecao))) {
            conferencia << selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
            continue;
        }
        try {
            if (nfse) {
                arquivos << nfse->baixarPdf(selecao);
            } else {
                m_log.exibirLog(QStringLiteral("Realizando download da NF-e ") + numero + QStringLiteral(" ..."));
                arquivos << exportarDanfe(selecao);
            }
        } catch (const std::exception& e) {
            m_log.exibirLog(QStringLiteral("Documento ") + numero + QStringLiteral(": ") + platform::messageOf(e),
                            edoc::cor::falha());
        }
        QCoreApplication::processEvents();
    }
    if (arquivos.isEmpty())
        return {};
    if (!nfse)
        m_log.exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."));
    const QString mesclado = MesclaPDF(arquivos, nomeMesclado());
    if (!AbreArquivo(mesclado))
        avisarPdfNaoAberto(m_log, QStringLiteral("DANFE"), mesclado);
    return mesclado;
}
