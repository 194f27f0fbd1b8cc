#include "edoc_companions/impressao_modelos.h"

#include "edoc_companions/mescla_documento.h"
#include "edoc_companions/programa_escritorio.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/query.h"
#include "platform/desktop/shell.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace {

// The template's non-search queries, masters first.
const QString kSqlConsultas = QStringLiteral(
    "SELECT /*PRG #7730*/ Q.ID_MODELO_DOCUMENTO_QUERY, Q.NOME, Q.COMANDO_SQL, M.NOME NOME_MASTER "
    "FROM MERVA.MODELO_DOCUMENTO_QUERY Q "
    "LEFT JOIN MERVA.MODELO_DOCUMENTO_QUERY M ON M.ID_MODELO_DOCUMENTO_QUERY = Q.ID_QUERY_MASTER "
    "WHERE Q.ID_MODELO_DOCUMENTO = :ID AND NVL(Q.PESQUISA, 0) = 0 "
    "ORDER BY NVL(Q.ID_QUERY_MASTER, 0), Q.ID_MODELO_DOCUMENTO_QUERY");

// The printer's queue is looked at this often after each document.
constexpr int kPassoFilaMs = 500;

void esperar(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

// A file name from the template's register: its own name only, so that it never leaves the
// temporary folder.
QString nomeSeguro(const QString& nome)
{
    const QString arquivo = QFileInfo(QString(nome).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (arquivo.isEmpty() || arquivo == QLatin1String(".") || arquivo == QLatin1String(".."))
        throw platform::Error(QStringLiteral("O modelo não tem nome de arquivo."));
    return arquivo;
}

// "contrato.docx" as the place `k` of several documents: "contrato0.docx".
QString nomeNaPosicao(const QString& nome, int k)
{
    const QFileInfo info(nome);
    const QString extensao = info.suffix();
    return info.completeBaseName() + QString::number(k) + (extensao.isEmpty() ? QString() : QLatin1Char('.') + extensao);
}

} // namespace

ImpressaoModelos::ImpressaoModelos(QWidget& form, QString prefixo) : m_form(form), m_prefixo(std::move(prefixo)) {}

QString ImpressaoModelos::diretorioTemporario()
{
    return platform::privateTempFolder() + QLatin1Char('/');
}

QString ImpressaoModelos::VerificaSoftware()
{
    return programa_escritorio::executavel().isEmpty() ? QStringLiteral("NENHUM") : QStringLiteral("OPENOFFICE");
}

void ImpressaoModelos::CriaConsultasModelo(double id)
{
    db::Query lista;
    lista.setSqlText(kSqlConsultas);
    lista.paramByName(QStringLiteral("ID")).setAsFloat(id);
    lista.open();
    for (lista.first(); !lista.eof(); lista.next()) {
        auto* q = new db::Query(&m_form);
        q->setObjectName(m_prefixo + lista.fieldByName(QStringLiteral("NOME")).asString());
        q->setProperty("master", lista.fieldByName(QStringLiteral("NOME_MASTER")).isNull());
        // The ERP's own configuration: the statement runs as it was registered.
        q->setSqlText(lista.fieldByName(QStringLiteral("COMANDO_SQL")).asString());
    }
}

void ImpressaoModelos::LiberaConsultasModelo(double id)
{
    db::Query lista;
    lista.setSqlText(kSqlConsultas);
    lista.paramByName(QStringLiteral("ID")).setAsFloat(id);
    lista.open();
    for (lista.first(); !lista.eof(); lista.next())
        delete m_form.findChild<db::Query*>(m_prefixo + lista.fieldByName(QStringLiteral("NOME")).asString(),
                                            Qt::FindDirectChildrenOnly);
}

QList<db::Query*> ImpressaoModelos::consultas(double id, bool somenteMestres) const
{
    db::Query lista;
    lista.setSqlText(kSqlConsultas);
    lista.paramByName(QStringLiteral("ID")).setAsFloat(id);
    lista.open();
    QList<db::Query*> encontradas;
    for (lista.first(); !lista.eof(); lista.next()) {
        if (somenteMestres && !lista.fieldByName(QStringLiteral("NOME_MASTER")).isNull())
            continue;
        if (auto* q = m_form.findChild<db::Query*>(m_prefixo + lista.fieldByName(QStringLiteral("NOME")).asString(),
                                                   Qt::FindDirectChildrenOnly))
            encontradas << q;
    }
    return encontradas;
}

QStringList ImpressaoModelos::AbreModelo(const QString& pasta, double id, const QByteArray& modelo,
                                         const QString& nomeArquivo, bool semMestreUmDocumento, bool reabrir)
{
    const QString nome = nomeSeguro(nomeArquivo);
    if (modelo.isEmpty())
        throw platform::Error(QStringLiteral("O modelo não tem documento."));

    // One merged document per record, each master query in turn.
    QList<mescla_documento::Campos> registros;
    const QList<db::Query*> mestres = consultas(id, true);
    for (db::Query* q : mestres) {
        if (reabrir)
            q->close();
        if (!q->active())
            q->open();
        for (q->first(); !q->eof(); q->next()) {
            mescla_documento::Campos campos;
            for (int c = 0; c < q->fieldCount(); ++c)
                campos << qMakePair(q->fields(c).fieldName(), q->fields(c).asString());
            registros << campos;
        }
    }
    QList<QByteArray> conteudos;
    if (mestres.isEmpty() && semMestreUmDocumento)
        conteudos << modelo;
    for (const mescla_documento::Campos& campos : registros)
        conteudos << mescla_documento::mesclar(modelo, campos);

    QStringList documentos;
    for (int k = 0; k < conteudos.size(); ++k) {
        const QString caminho = pasta + (k + 1 == conteudos.size() ? nome : nomeNaPosicao(nome, k));
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(conteudos[k]) != conteudos[k].size())
            throw platform::Error(QStringLiteral("Não foi possível gravar o documento \"%1\".").arg(caminho));
        documentos << caminho;
    }
    return documentos;
}

void ImpressaoModelos::visualizar(const QStringList& documentos)
{
    if (documentos.isEmpty())
        return;
    QStringList pdfs;
    for (const QString& documento : documentos)
        pdfs << programa_escritorio::converterParaPdf(documento);
    const QString aberto = pdfs.size() == 1
                               ? pdfs.front()
                               : MesclaPDF(pdfs, QFileInfo(documentos.last()).completeBaseName() + QStringLiteral("-todos.pdf"));
    if (!AbreArquivo(aberto))
        throw platform::Error(QStringLiteral("Não foi possível abrir o documento \"%1\".").arg(aberto));
}

void ImpressaoModelos::imprimir(const QStringList& documentos, const QString& impressora, int copias, bool ignorarFalhas)
{
    QString falha;
    for (const QString& documento : documentos) {
        try {
            const QString pdf = programa_escritorio::converterParaPdf(documento);
            if (!desktop::shell().printOn(pdf, impressora, std::max(copias, 1)))
                throw platform::Error(QStringLiteral("A impressora não aceitou o documento \"%1\".")
                                          .arg(QFileInfo(documento).fileName()));
            aguardarImpressora(impressora);
        } catch (const std::exception& e) {
            if (falha.isEmpty())
                falha = platform::messageOf(e);
        }
    }
    if (!falha.isEmpty() && !ignorarFalhas)
        throw platform::Error(falha);
}

void ImpressaoModelos::avisarSemPrograma()
{
    ui::error(QStringLiteral("Não existe nenhum Software necessário para visualizar o documento!\rVerifique a instalação "
                             "do Microsoft Office ou OpenOffice"),
              QStringLiteral(".:: Advertência ::."));
}

void ImpressaoModelos::avisarFalhaModelo()
{
    ui::warning(QStringLiteral("Não foi possível acessar o modelo do OpenOffice.\r\nVerifique se existe layout do modelo "
                               "cadastrado ou se o mesmo não está sendo visualizado!"),
                QStringLiteral(".:: Advertência ::."));
}

void ImpressaoModelos::avisarProblemaCadastro()
{
    ui::error(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"),
              QStringLiteral(".:: Advertência ::."));
}

int ImpressaoModelos::ContaTrabalhosImpressao(const QString& impressora)
{
    try {
        return desktop::shell().queuedJobs(impressora);
    } catch (...) {
        return 0;
    }
}

// Each document is handed to the printer only once the one before has left its queue.
void ImpressaoModelos::aguardarImpressora(const QString& impressora)
{
    esperar(kPassoFilaMs);
    while (ContaTrabalhosImpressao(impressora) >= 1)
        esperar(kPassoFilaMs);
}
