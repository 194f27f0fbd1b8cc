#include "edoc_frame/xml_recebido.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/modal_runner.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QSaveFile>

namespace edoc {

namespace {

// What is left of a stored name once folders, control characters and a leading "~" (which the
// dialog would read as a home folder) are taken away; empty when nothing usable is left.
QString parteFinal(const QString& nome)
{
    QString parte = nome.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    parte.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    parte = parte.trimmed();
    while (parte.startsWith(QLatin1Char('~')))
        parte.remove(0, 1);
    if (parte == QLatin1String(".") || parte == QLatin1String(".."))
        return {};
    return parte;
}

QString escolherArquivoXml(QWidget* dono, const QString& proposto)
{
    QFileDialog SalvarXMLDFe(dono, QStringLiteral("Salvar XML"));
    SalvarXMLDFe.setObjectName(QStringLiteral("SalvarXMLDFe"));
    SalvarXMLDFe.setAcceptMode(QFileDialog::AcceptSave);
    SalvarXMLDFe.setOption(QFileDialog::DontUseNativeDialog);
    SalvarXMLDFe.setNameFilter(QStringLiteral("Xml Files (*.xml)"));
    SalvarXMLDFe.setDefaultSuffix(QStringLiteral("xml"));
    SalvarXMLDFe.selectFile(proposto);
    if (ui::showModal(SalvarXMLDFe) != QDialog::Accepted || SalvarXMLDFe.selectedFiles().isEmpty())
        return {};
    return SalvarXMLDFe.selectedFiles().first();
}

} // namespace

QString nomeArquivoXmlRecebido(const QString& nomeArmazenado, const QString& chave)
{
    QString nome = parteFinal(nomeArmazenado);
    if (nome.isEmpty())
        nome = parteFinal(chave);
    return nome + QStringLiteral(".xml");
}

void exportarXmlRecebido(IExibirLog& log, QWidget* dono, const QString& chave)
{
    try {
        db::Query Q_XMLMDeExportados;
        Q_XMLMDeExportados.setSqlText(
            QStringLiteral("SELECT /*PRG#5162*/ CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML FROM MERVA_FIS.MDE_XMLNFE "
                           "WHERE CHAVE = :CHAVE AND ARQUIVO_XML IS NOT NULL"));
        Q_XMLMDeExportados.paramByName(QStringLiteral("CHAVE")).setAsString(chave);
        Q_XMLMDeExportados.open();
        if (Q_XMLMDeExportados.isEmpty()) {
            log.exibirLog(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."), cor::falha());
            return;
        }
        const QString destino = escolherArquivoXml(
            dono, nomeArquivoXmlRecebido(Q_XMLMDeExportados.fieldByName(QStringLiteral("ARQUIVO_ZIP_NOME")).asString(),
                                         chave));
        if (destino.isEmpty())
            return;
        QSaveFile arquivo(destino);
        const QByteArray conteudo = Q_XMLMDeExportados.fieldByName(QStringLiteral("ARQUIVO_XML")).asBytes();
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
            throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo ") + destino + QStringLiteral(": ") +
                                  arquivo.errorString());
        log.exibirLog(QStringLiteral("Documento eletrônico salvo na pasta selecionada..."), cor::sucesso());
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), cor::falha());
    }
}

} // namespace edoc
