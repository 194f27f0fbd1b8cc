#include "edoc_companions/U_ImprimeDocumento.h"

#include "edoc_companions/impressao_modelos.h"
#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "forms/key_down_handler.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TF_ImprimeDocumento> F_ImprimeDocumento;

namespace {

const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");
const QString kAviso = QStringLiteral(".:: Aviso ::.");
const char* const kTag = "Tag";

// The templates the connected user may use: their folder is in one of his document groups.
const QString kAcessoModelos = QStringLiteral(
    " FROM MERVA.MODELO_DOCUMENTO MODELO "
    "JOIN MERVA.GRUPO_DOCUMENTO_PASTA PASTA ON PASTA.ID_GRUPO_DOCUMENTO_PASTA = MODELO.ID_GRUPO_DOCUMENTO_PASTA "
    "JOIN MERVA.GRUPO_DOCUMENTO_USUARIO GRUPO ON GRUPO.ID_GRUPO_DOCUMENTO = PASTA.ID_GRUPO_DOCUMENTO "
    "WHERE GRUPO.USUARIO = TRIM(USER)");
const QString kSqlModelosDoUsuario =
    QStringLiteral("SELECT DISTINCT MODELO.ID_MODELO_DOCUMENTO \"Código\", MODELO.DESCRICAO \"Descrição\"") +
    kAcessoModelos;

const QString kSqlParametrosModelo = QStringLiteral(
    "SELECT /*PRG #7730*/ * FROM MERVA.MODELO_DOCUMENTO_PARAMETRO WHERE ID_MODELO_DOCUMENTO = :1");

db::FieldType tipoDoParametro(const QString& tipo)
{
    if (tipo == QLatin1String("Caracter"))
        return db::FieldType::String;
    if (tipo == QString::fromUtf8("Numérico"))
        return db::FieldType::Float;
    if (tipo == QLatin1String("Data"))
        return db::FieldType::DateTime;
    return db::FieldType::Unknown;
}

} // namespace

TF_ImprimeDocumento::TF_ImprimeDocumento(QWidget* parent)
    : TF_Print_Form5(parent), m_modelos(std::make_unique<ImpressaoModelos>(*this, QStringLiteral("RBqry_")))
{
    setObjectName(QStringLiteral("F_ImprimeDocumento"));
    setWindowTitle(QStringLiteral("Impressão de Documentos"));
    DiretorioTemp = ImpressaoModelos::diretorioTemporario();

    auto* layout = new QVBoxLayout(clientArea());
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Documento"), clientArea()));
    edtDocumento = new QLineEdit(clientArea());
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtDocumento->setMaximumWidth(90);
    btnDocumento = new QToolButton(clientArea());
    btnDocumento->setObjectName(QStringLiteral("btnDocumento"));
    btnDocumento->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnDocumento->setFocusPolicy(Qt::NoFocus);
    lblDocumento = new QLabel(QStringLiteral("<Nenhum>"), clientArea());
    lblDocumento->setObjectName(QStringLiteral("lblDocumento"));
    lblDocumento->setTextFormat(Qt::PlainText);
    linha->addWidget(edtDocumento);
    linha->addWidget(btnDocumento);
    linha->addWidget(lblDocumento, 1);
    layout->addLayout(linha);
    layout->addStretch(1);
    gbParametros = new QGroupBox(QStringLiteral("Parâmetros"), clientArea());
    gbParametros->setObjectName(QStringLiteral("gbParametros"));
    gbParametros->setFixedHeight(25);
    gbParametros->installEventFilter(this);
    layout->addWidget(gbParametros);

    qryParametros = new db::Query(this);
    qryParametros->setObjectName(QStringLiteral("qryParametros"));
    qryParametros->setSqlText(QStringLiteral(
        "SELECT M.TIPO TIPO_MODELO, P.* FROM MERVA.MODELO_DOCUMENTO_PARAMETRO P "
        "JOIN MERVA.MODELO_DOCUMENTO M ON M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO "
        "WHERE P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO AND NVL(P.PARAMETRO_INTERNO, 0) = 0 ORDER BY P.ORDEM"));
    Q_Reports = new db::Query(this);
    Q_Reports->setObjectName(QStringLiteral("Q_Reports"));
    Q_Reports->setSqlText(
        QStringLiteral("SELECT * FROM MERVA.MODELO_DOCUMENTO WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"));

    forms::setOnExit(edtDocumento, [this](QObject*) { edtDocumentoExit(); });
    connect(edtDocumento, &QLineEdit::textChanged, this, [this] { edtDocumentoChange(); });
    edtDocumento->installEventFilter(this);
    ui::connectGuarded(btnDocumento, &QToolButton::clicked, this, &TF_ImprimeDocumento::btnDocumentoClick);
    resize(480, 145);
}

TF_ImprimeDocumento::~TF_ImprimeDocumento()
{
    forms::setOnExit(edtDocumento, {});
    for (QWidget* w : gbParametros->findChildren<QWidget*>())
        forms::setOnExit(w, {});
}

bool TF_ImprimeDocumento::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == edtDocumento)
            edtDocumentoEnter();
        else if (watched == gbParametros)
            ui::runGuarded([this] { gbParametrosEnter(); });
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

double TF_ImprimeDocumento::idDigitado() const
{
    bool ok = false;
    const double id = edtDocumento->text().trimmed().toDouble(&ok);
    return ok ? id : 0;
}

QWidget* TF_ImprimeDocumento::controle(const QString& nome) const
{
    for (QWidget* w : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->objectName().compare(nome, Qt::CaseInsensitive) == 0 && !qobject_cast<QLabel*>(w) &&
            !qobject_cast<QToolButton*>(w))
            return w;
    return nullptr;
}

// --- the template ---------------------------------------------------------------------------------

void TF_ImprimeDocumento::btnDocumentoClick()
{
    edtDocumento->setFocus();
    const QVariant escolhido = pesquisaGlobal5().Open(kSqlModelosDoUsuario, 1, 1, 2, pgWordSearch);
    if (escolhido.isNull())
        return;
    edtDocumento->setText(QString::number(escolhido.toLongLong()));
    edtDocumentoExit();
}

void TF_ImprimeDocumento::edtDocumentoEnter()
{
    NovoDocumento.clear();
}

void TF_ImprimeDocumento::edtDocumentoChange()
{
    NovoDocumento = edtDocumento->text();
}

void TF_ImprimeDocumento::edtDocumentoExit()
{
    NovoDocumento = edtDocumento->text();
    if (NovoDocumento == AntigoDocumento)
        return;
    bool ok = false;
    const double antigo = AntigoDocumento.trimmed().toDouble(&ok);
    if (ok)
        m_modelos->LiberaConsultasModelo(antigo);
    AntigoDocumento = edtDocumento->text();
    LimpaParametros();
    const QString id = edtDocumento->text().trimmed();
    if (id.isEmpty())
        return;
    // A typed text is a template id or no template at all; it is never put into the statement.
    QVariant descricao;
    if (idDigitado() > 0) {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT DISTINCT MODELO.DESCRICAO") + kAcessoModelos +
                     QStringLiteral(" AND MODELO.ID_MODELO_DOCUMENTO = :ID"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(idDigitado());
        q.open();
        if (!q.isEmpty())
            descricao = q.fields(0).value();
    }
    if (descricao.isNull()) {
        ui::warning(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."));
        throw platform::Abort();
    }
    lblDocumento->setText(descricao.toString());
    CriaParametros(idDigitado());
}

void TF_ImprimeDocumento::gbParametrosEnter()
{
    if (gbParametros->hasFocus())
        focusNextChild();
}

// --- parameter controls ---------------------------------------------------------------------------

void TF_ImprimeDocumento::LimpaParametros()
{
    for (QWidget* w : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        forms::setOnExit(w, {});
        delete w;
    }
    gbParametros->setFixedHeight(25);
    resize(width(), 145);
}

void TF_ImprimeDocumento::CriaParametros(double id)
{
    qryParametros->close();
    qryParametros->paramByName(QStringLiteral("ID_MODELO_DOCUMENTO")).setAsFloat(id);
    qryParametros->open();
    if (qryParametros->isEmpty())
        return;
    const int limite = (screen() ? screen()->availableGeometry().height() : 10000) - 70;
    int topo = 0;
    const auto crescer = [&](int pixels) {
        gbParametros->setFixedHeight(gbParametros->height() + pixels);
        if (height() + pixels <= limite)
            resize(width(), height() + pixels);
    };
    const auto campo = [&](const char* nome) { return qryParametros->fieldByName(QLatin1String(nome)); };
    for (qryParametros->first(); !qryParametros->eof(); qryParametros->next()) {
        const QString nome = campo("NOME").asString();
        const QString tipo = campo("TIPO").asString().toUpper();
        const int tamanho = int(campo("TAMANHO").asInteger());
        const int ordem = int(campo("ORDEM").asInteger());
        const bool pesquisa = campo("PESQUISA_DESCRICAO").asInteger() == 1;
        topo += 25;
        crescer(25);

        auto* rotulo = new QLabel(campo("LABEL").asString(), gbParametros);
        rotulo->setObjectName(QStringLiteral("lbl") + nome);
        rotulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rotulo->setGeometry(2, topo + 3, 100, 17);
        rotulo->show();

        QWidget* entrada = nullptr;
        bool lista = false;
        if (tipo == QLatin1String("CARACTER") || tipo == QString::fromUtf8("NUMÉRICO")) {
            auto* edit = new QLineEdit(campo("VALOR_DEFAULT").asString(), gbParametros);
            entrada = edit;
        } else if (tipo == QLatin1String("DATA")) {
            auto* data = new QDateEdit(QDate::currentDate(), gbParametros);
            data->setCalendarPopup(true);
            entrada = data;
        } else if (tipo == QLatin1String("LISTA DE VALORES")) {
            auto* memo = new QPlainTextEdit(gbParametros);
            memo->setToolTip(QStringLiteral("Pressione Ctrl+ENTER para adicionar itens"));
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setFixedHeight(50);
            entrada = memo;
            lista = true;
        }
        if (entrada) {
            entrada->setObjectName(nome);
            entrada->setProperty(kTag, ordem);
            entrada->move(104, topo);
            entrada->resize(std::max(tamanho, 20), lista ? 50 : entrada->sizeHint().height());
            entrada->show();
        }
        if (lista) {
            topo += 25;
            crescer(28);
        }
        // A date offers no search: its value is typed or picked in its calendar.
        if (!pesquisa || !entrada || tipo == QLatin1String("DATA"))
            continue;
        auto* botao = new QToolButton(gbParametros);
        botao->setObjectName(QStringLiteral("psq") + nome);
        botao->setAutoRaise(true);
        botao->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        botao->setFocusPolicy(Qt::NoFocus);
        botao->setProperty(kTag, ordem);
        botao->move(104 + tamanho + 2, topo);
        botao->show();
        if (lista) {
            ui::connectGuarded(botao, &QToolButton::clicked, this, [this, botao] { PesquisaListaClick(botao); });
        } else {
            auto* descricao = new QLabel(gbParametros);
            descricao->setObjectName(QStringLiteral("lblPsq") + nome);
            descricao->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
            descricao->setProperty(kTag, ordem);
            descricao->move(104 + tamanho + 27, topo + 3);
            descricao->show();
            ui::connectGuarded(botao, &QToolButton::clicked, this, [this, botao] { PesquisaParametroClick(botao); });
            forms::setOnExit(entrada, [this](QObject* sender) { ParametroExit(sender); });
        }
        // F3 presses the control's search button.
        forms::setOnKeyDown(entrada, [this](QObject* sender, int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_F3)
                return;
            key = 0;
            if (auto* b = gbParametros->findChild<QToolButton*>(QStringLiteral("psq") + sender->objectName()))
                b->click();
        });
    }
}

QString TF_ImprimeDocumento::BuscaSQLParametro(double id, const QString& nome)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT Q.COMANDO_SQL FROM MERVA.MODELO_DOCUMENTO_PARAMETRO P "
                                "JOIN MERVA.MODELO_DOCUMENTO_QUERY Q ON Q.ID_MODELO_DOCUMENTO_QUERY = "
                                "P.ID_MODELO_DOCUMENTO_QUERY "
                                "WHERE UPPER(P.NOME) = UPPER(:NOME) AND P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"));
    q.paramByName(QStringLiteral("NOME")).setAsString(nome);
    q.paramByName(QStringLiteral("ID_MODELO_DOCUMENTO")).setAsFloat(id);
    q.open();
    return q.isEmpty() ? QString() : q.fields(0).asString();
}

void TF_ImprimeDocumento::PesquisaParametroClick(QObject* Sender)
{
    const QString nome = Sender->objectName().mid(3);
    QWidget* alvo = controle(nome);
    const QVariant escolhido = pesquisaGlobal5().Open(BuscaSQLParametro(idDigitado(), nome), 1, 1, 2, pgWordSearch);
    if (!escolhido.isNull()) {
        if (auto* edit = qobject_cast<QLineEdit*>(alvo)) {
            edit->setText(escolhido.toString());
            ParametroExit(edit);
        }
    }
    if (alvo)
        alvo->setFocus();
}

void TF_ImprimeDocumento::PesquisaListaClick(QObject* Sender)
{
    const QString nome = Sender->objectName().mid(3);
    QWidget* alvo = controle(nome);
    const QString sql = BuscaSQLParametro(idDigitado(), nome);
    // The search may depend on the other parameters: their values are bound to it (the dialog's
    // query keeps the values of the parameters it is given again), and the lists fill their keys.
    db::Query& consulta = *pesquisaGlobal5().Query;
    consulta.close();
    consulta.setSqlText(sql);
    for (QWidget* w : gbParametros->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        db::Param* p = consulta.params().findParam(w->objectName());
        if (!p || qobject_cast<QLabel*>(w) || qobject_cast<QToolButton*>(w))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            p->setValue(e->text());
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            p->setValue(m->toPlainText().section(QLatin1Char('\n'), 0, 0));
        else if (auto* d = qobject_cast<QDateEdit*>(w))
            p->setValue(QDateTime(d->date(), QTime(0, 0)));
    }
    escreverListas();
    const QVariant escolhido = pesquisaGlobal5().Open(sql, 1, 2, 3, pgWordSearch);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(alvo)) {
        if (!escolhido.isNull())
            memo->appendPlainText(escolhido.toString());
        memo->setFocus();
    }
}

void TF_ImprimeDocumento::ParametroExit(QObject* Sender)
{
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    if (!edit)
        return;
    auto* descricao = gbParametros->findChild<QLabel*>(QStringLiteral("lblPsq") + edit->objectName());
    if (!descricao)
        return;
    if (edit->text().isEmpty()) {
        descricao->clear();
        return;
    }
    const QString sql = BuscaSQLParametro(idDigitado(), edit->objectName());
    db::Query colunas;
    colunas.setSqlText(sql);
    colunas.open();
    const QString primeira = colunas.fieldCount() > 0 ? colunas.fields(0).fieldName() : QString();
    colunas.close();
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") WHERE TO_CHAR(\"") +
                 QString(primeira).remove(QLatin1Char('"')) + QStringLiteral("\") = :VALOR"));
    q.paramByName(QStringLiteral("VALOR")).setAsString(edit->text());
    q.open();
    descricao->setText(!q.isEmpty() && q.fieldCount() > 1 ? q.fields(1).asString() : QString());
}

void TF_ImprimeDocumento::escreverListas()
{
    for (auto* memo : gbParametros->findChildren<QPlainTextEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int chave = memo->property(kTag).toInt();
        LimpaClausulaIn(chave);
        for (const QString& linha : memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            InsereClausulaIn(chave, linha);
    }
}

// --- the data ---------------------------------------------------------------------------------------

void TF_ImprimeDocumento::CriaConsultasModelo(double id)
{
    m_modelos->CriaConsultasModelo(id);
    // Each query's parameters take their types and defaults from the template's parameter rows.
    db::Query parametros;
    parametros.setSqlText(kSqlParametrosModelo);
    parametros.paramByName(QStringLiteral("1")).setAsFloat(id);
    parametros.open();
    for (db::Query* q : m_modelos->consultas(id, false)) {
        for (parametros.first(); !parametros.eof(); parametros.next()) {
            db::Param* p = q->params().findParam(parametros.fieldByName(QStringLiteral("NOME")).asString().toUpper());
            if (!p)
                continue;
            const db::FieldType tipo = tipoDoParametro(parametros.fieldByName(QStringLiteral("TIPO")).asString());
            if (tipo != db::FieldType::Unknown)
                p->setDataType(tipo);
            if (parametros.fieldByName(QStringLiteral("PARAMETRO_INTERNO")).asInteger() != 1)
                p->setValue(parametros.fieldByName(QStringLiteral("VALOR_DEFAULT")).value());
        }
    }
}

void TF_ImprimeDocumento::AplicaParametros(double id)
{
    for (db::Query* q : m_modelos->consultas(id, false)) {
        q->close();
        for (db::Param& p : q->params()) {
            QWidget* c = controle(p.name());
            if (auto* d = qobject_cast<QDateEdit*>(c)) {
                if (p.dataType() == db::FieldType::DateTime || p.dataType() == db::FieldType::Date)
                    p.setValue(QDateTime(d->date(), QTime(0, 0)));
                else
                    p.setValue(d->text());
            } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
                p.setValue(e->text());
            } else if (auto* m = qobject_cast<QPlainTextEdit*>(c)) {
                p.setValue(m->toPlainText());
            }
        }
    }
    escreverListas();
}

QStringList TF_ImprimeDocumento::AbreModelo(double id)
{
    m_modelos->LiberaConsultasModelo(id);
    CriaConsultasModelo(id);
    AplicaParametros(id);
    return m_modelos->AbreModelo(DiretorioTemp, id, Q_Reports->fieldByName(QStringLiteral("MODELO")).asBytes(),
                                 Q_Reports->fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(), true, false);
}

void TF_ImprimeDocumento::VisualizaModelo(double id)
{
    if (ImpressaoModelos::VerificaSoftware() == QLatin1String("NENHUM")) {
        ImpressaoModelos::avisarSemPrograma();
        return;
    }
    try {
        m_modelos->visualizar(AbreModelo(id));
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception&) {
        ImpressaoModelos::avisarFalhaModelo();
    }
    ui::information(QStringLiteral("Processo Concluído!"), kAviso);
}

void TF_ImprimeDocumento::ImprimeModelo(double id)
{
    if (ImpressaoModelos::VerificaSoftware() == QLatin1String("NENHUM")) {
        ImpressaoModelos::avisarSemPrograma();
        return;
    }
    QStringList documentos;
    try {
        documentos = AbreModelo(id);
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception&) {
        ImpressaoModelos::avisarFalhaModelo();
    }
    if (documentos.isEmpty())
        return;
    // The printer and the copies of the print dialog (PrintDialog1).
    QPrinter impressora;
    QPrintDialog dialogo(&impressora, this);
    dialogo.setObjectName(QStringLiteral("PrintDialog1"));
    dialogo.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (ui::showModal(dialogo) != QDialog::Accepted)
        return;
    m_modelos->imprimir(documentos, impressora.printerName(), std::max(impressora.copyCount(), 1), true);
    ui::information(QStringLiteral("Processo Concluído!"), kAviso);
}

// --- preview and print ------------------------------------------------------------------------------

void TF_ImprimeDocumento::B_ImprimeClick(QObject* Sender)
{
    B_VisualizaClick(Sender);
}

void TF_ImprimeDocumento::B_VisualizaClick(QObject* Sender)
{
    if (edtDocumento->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Informe um modelo antes !!!"), kAdvertencia);
        return;
    }
    const double id = idDigitado();
    QString tipo;
    try {
        Q_Reports->close();
        Q_Reports->paramByName(QStringLiteral("ID_MODELO_DOCUMENTO")).setAsFloat(id);
        Q_Reports->open();
        if (Q_Reports->isEmpty())
            throw platform::Error(QStringLiteral("modelo não encontrado"));
        tipo = Q_Reports->fieldByName(QStringLiteral("TIPO")).asString();
    } catch (const std::exception&) {
        ImpressaoModelos::avisarProblemaCadastro();
    }
    const bool visualiza = Sender == B_Visualiza;
    try {
        if (tipo == QLatin1String("R"))
            throw platform::Error(QStringLiteral("Os modelos de relatório (tipo \"R\") não são impressos nesta "
                                                 "instalação: cadastre o documento como modelo de texto (DOCX ou ODT)."));
        if (visualiza)
            VisualizaModelo(id);
        else
            ImprimeModelo(id);
    } catch (...) {
        m_modelos->LiberaConsultasModelo(id);
        throw;
    }
    m_modelos->LiberaConsultasModelo(id);
}

void TF_ImprimeDocumento::ImprimeDocumentoSemTela(double ID, const db::Params& Params, QObject* Sender)
{
    edtDocumento->setText(QString::number(qint64(ID)));
    try {
        edtDocumentoExit();
    } catch (const platform::Abort&) {
        return; // the template is not available: its warning was shown
    }
    for (const db::Param& p : Params) {
        QWidget* c = controle(p.name());
        if (auto* e = qobject_cast<QLineEdit*>(c))
            e->setText(p.asString());
        else if (auto* d = qobject_cast<QDateEdit*>(c))
            d->setDate(p.asDateTime().date());
        else if (auto* m = qobject_cast<QPlainTextEdit*>(c))
            m->setPlainText(p.asString());
    }
    B_VisualizaClick(Sender);
}

void TF_ImprimeDocumento::VisualizaDocumentoSemTela(double ID, const db::Params& Params, QObject* Sender)
{
    ImprimeDocumentoSemTela(ID, Params, Sender);
}

void TF_ImprimeDocumento::FormClose()
{
    if (idDigitado() > 0)
        m_modelos->LiberaConsultasModelo(idDigitado());
}

void TF_ImprimeDocumento::closeEvent(QCloseEvent* event)
{
    ui::runGuarded([this] { FormClose(); });
    TF_Print_Form5::closeEvent(event);
}
