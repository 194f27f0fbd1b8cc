#include "forms/C_FiltroGlobal2.h"

#include "forms/db_ctrl_grid.h"
#include "forms/filtro_sql.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kErroCriterio = QStringLiteral("Erro no Critério de Seleção!");

// The criterion's error with its cause (a lock held too long is not a wrong criterion), in the
// user's words.
QString erroCriterio(const QString& causa)
{
    QString texto = causa;
    try {
        texto = TraduzErro(causa);
    } catch (const std::exception&) {
        // the cause as the database gave it
    }
    return kErroCriterio + QLatin1Char('\n') + texto;
}

// A refused row as the user typed it, and why it was refused.
QString criterioRecusado(const forms::filtro::Criterio& criterio, const QString& motivo)
{
    QStringList partes{criterio.campo, criterio.operador};
    if (!criterio.valor1.isEmpty())
        partes << criterio.valor1;
    if (!criterio.valor2.isEmpty())
        partes << QStringLiteral("E") << criterio.valor2;
    partes.removeAll(QString());
    return kErroCriterio + QStringLiteral("\n\"%1\": %2").arg(partes.join(QLatin1Char(' ')), motivo);
}

QString texto(const db::DataSet& data, const char* campo)
{
    return data.fieldByName(QLatin1String(campo)).asString().trimmed();
}

} // namespace

// The WHERE part the rows gave, tried, waiting for the dialog to close.
struct TF_FiltroGlobal2::FiltroPronto
{
    QStringList corpo;
    QStringList cauda;
    forms::filtro::Condicoes condicoes;
};

namespace forms {

void preparaQueryCriterio(db::Query& query)
{
    query.setSql(
        {QStringLiteral("SELECT RPAD(' ', 2) CONECTOR, RPAD(' ', 30) CAMPO, RPAD(' ', 15) OPERADOR,"),
         QStringLiteral("       RPAD(' ', 40) VALOR1, RPAD(' ', 40) VALOR2"), QStringLiteral("FROM DUAL"),
         QStringLiteral("WHERE 1 = 0")});
    query.setCachedUpdates(true);
    // Statements that write nothing: the rows are edited in the cache only.
    query.setUpdateObject({QStringLiteral("/* inserido para permitir alterar */"),
                           QStringLiteral("/* inserido para permitir inserir */"),
                           QStringLiteral("/* inserido para permitir excluir */")});
}

void copiaCriterios(db::DataSet& origem, db::DataSet& destino)
{
    destino.close();
    destino.open();
    if (!origem.active())
        return;
    const int campos = std::min(origem.fieldCount(), destino.fieldCount());
    for (origem.first(); !origem.eof(); origem.next()) {
        destino.append();
        for (int i = 0; i < campos; ++i)
            destino.fields(i).setValue(origem.fields(i).value());
        destino.post();
    }
}

} // namespace forms

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* parent)
    : TF_Global_Form5(parent), Q_Criterio(new db::Query(this)),
      DS_Criterio(new ui::DataSource(this, Q_Criterio)), QryTeste(new db::Query(this)),
      Panel2(new QFrame(clientArea())), DBNavigator1(new QWidget(Panel2)),
      nbInsert(new QToolButton(DBNavigator1)), nbDelete(new QToolButton(DBNavigator1)),
      DBCtrlGrid1(new forms::DBCtrlGrid(clientArea())), DBComboBox3(new ui::DBComboBox(DBCtrlGrid1->panel())),
      DBComboBox1(new ui::DBComboBox(DBCtrlGrid1->panel())),
      DBComboBox2(new ui::DBComboBox(DBCtrlGrid1->panel())), DBEdit1(new ui::DBEdit(DBCtrlGrid1->panel())),
      DBEdit2(new ui::DBEdit(DBCtrlGrid1->panel()))
{
    setObjectName(QStringLiteral("F_FiltroGlobal2"));
    setWindowTitle(QStringLiteral("Filtro"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Q_Criterio->setObjectName(QStringLiteral("Q_Criterio"));
    forms::preparaQueryCriterio(*Q_Criterio);
    Q_Criterio->afterInsert = [this](db::DataSet&) { Q_CriterioAfterInsert(); };
    DS_Criterio->setObjectName(QStringLiteral("DS_Criterio"));
    QryTeste->setObjectName(QStringLiteral("QryTeste"));

    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                         style()->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                              style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, &TF_FiltroGlobal2::B_OKClick);
    connect(B_Cancela, &QToolButton::clicked, this, &QDialog::reject);

    // The heading over the rows, with the navigator's insert and delete buttons.
    Panel2->setObjectName(QStringLiteral("Panel2"));
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    nbInsert->setObjectName(QStringLiteral("nbInsert"));
    nbInsert->setToolTip(QStringLiteral("Inserir"));
    nbInsert->setText(QStringLiteral("+"));
    nbDelete->setObjectName(QStringLiteral("nbDelete"));
    nbDelete->setToolTip(QStringLiteral("Excluir"));
    nbDelete->setText(QStringLiteral("-"));
    auto* navegador = new QHBoxLayout(DBNavigator1);
    navegador->setContentsMargins(0, 0, 0, 0);
    navegador->addWidget(nbInsert);
    navegador->addWidget(nbDelete);
    ui::connectGuarded(nbInsert, &QToolButton::clicked, this, [this] { Q_Criterio->insert(); });
    ui::connectGuarded(nbDelete, &QToolButton::clicked, this, [this] {
        if (Q_Criterio->active() && !Q_Criterio->isEmpty())
            Q_Criterio->remove();
    });

    // One row of the control grid.
    DBComboBox3->setObjectName(QStringLiteral("DBComboBox3"));
    DBComboBox3->addItems({QStringLiteral("E"), QStringLiteral("OU")});
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox2->setObjectName(QStringLiteral("DBComboBox2"));
    DBComboBox2->addItems(forms::filtro::operadores());
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    const struct
    {
        QWidget* controle;
        const char* campo;
        int largura;
    } linha[] = {{DBComboBox3, "CONECTOR", 52},
                 {DBComboBox1, "CAMPO", 190},
                 {DBComboBox2, "OPERADOR", 120},
                 {DBEdit1, "VALOR1", 160},
                 {DBEdit2, "VALOR2", 160}};
    auto* painel = new QHBoxLayout(DBCtrlGrid1->panel());
    painel->setContentsMargins(4, 2, 4, 2);
    for (const auto& c : linha) {
        c.controle->setFixedWidth(c.largura);
        painel->addWidget(c.controle);
        DBCtrlGrid1->addControl(c.controle, QLatin1String(c.campo));
    }
    painel->addStretch();
    DBComboBox3->setDataField(QStringLiteral("CONECTOR"));
    DBComboBox1->setDataField(QStringLiteral("CAMPO"));
    DBComboBox2->setDataField(QStringLiteral("OPERADOR"));
    DBEdit1->setDataField(QStringLiteral("VALOR1"));
    DBEdit2->setDataField(QStringLiteral("VALOR2"));
    for (ui::DBComboBox* combo : {DBComboBox3, DBComboBox1, DBComboBox2})
        combo->setDataSource(DS_Criterio);
    DBEdit1->setDataSource(DS_Criterio);
    DBEdit2->setDataSource(DS_Criterio);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setRowCount(8);
    DBCtrlGrid1->setDataSource(DS_Criterio);
    ui::connectGuarded(DBComboBox2, &QComboBox::activated, this, &TF_FiltroGlobal2::DBComboBox2Change);
    connect(DS_Criterio, &ui::DataSource::dataChange, this, &TF_FiltroGlobal2::ajustaEdicaoValores);
    connect(DS_Criterio, &ui::DataSource::stateChange, this, &TF_FiltroGlobal2::ajustaEdicaoValores);

    auto* titulos = new QGridLayout(Panel2);
    titulos->setContentsMargins(4, 4, 4, 0);
    auto* criterio = new QLabel(QStringLiteral("Critério de Seleção"), Panel2);
    QFont negrito = criterio->font();
    negrito.setBold(true);
    criterio->setFont(negrito);
    titulos->addWidget(criterio, 0, 0, 1, 3);
    titulos->addWidget(DBNavigator1, 0, 3, Qt::AlignRight);
    titulos->addWidget(new QLabel(QStringLiteral("Campo"), Panel2), 1, 0);
    titulos->addWidget(new QLabel(QStringLiteral("Operador"), Panel2), 1, 1);
    titulos->addWidget(new QLabel(QStringLiteral("Valor"), Panel2), 1, 2);
    titulos->setColumnMinimumWidth(0, 52 + 190 + 10);
    titulos->setColumnMinimumWidth(1, 124);
    titulos->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panel2);
    layout->addWidget(DBCtrlGrid1, 1);
    ajustaEdicaoValores();
}

void TF_FiltroGlobal2::Q_CriterioAfterInsert()
{
    Q_Criterio->fieldByName(QStringLiteral("CONECTOR")).setAsString(QStringLiteral("E"));
    Q_Criterio->fieldByName(QStringLiteral("OPERADOR")).setAsString(QStringLiteral("IGUAL"));
    db::Field& campo = Q_Criterio->fieldByName(QStringLiteral("CAMPO"));
    if (campo.asString().trimmed().isEmpty())
        campo.setAsString(CampoDefault);
}

void TF_FiltroGlobal2::DBComboBox2Change()
{
    if (!Q_Criterio->active() || !Q_Criterio->inEditOrInsert())
        return;
    const QString operador = texto(*Q_Criterio, "OPERADOR");
    // What was typed into a value that goes away goes with it.
    const auto limpa = [this](ui::DBEdit* edit, const QString& campo) {
        edit->link().setModified(false);
        Q_Criterio->fieldByName(campo).clear();
        edit->link().refresh();
    };
    if (operador == QLatin1String("NULO"))
        limpa(DBEdit1, QStringLiteral("VALOR1"));
    if (operador != QLatin1String("ENTRE"))
        limpa(DBEdit2, QStringLiteral("VALOR2"));
}

void TF_FiltroGlobal2::ajustaEdicaoValores()
{
    QString operador;
    if (Q_Criterio->active() && !Q_Criterio->isEmpty())
        operador = texto(*Q_Criterio, "OPERADOR");
    const bool semValor = operador == QLatin1String("NULO");
    const bool doisValores = operador == QLatin1String("ENTRE");
    DBEdit1->setReadOnly(semValor);
    DBEdit1->setCursor(semValor ? Qt::ForbiddenCursor : Qt::IBeamCursor);
    DBEdit2->setReadOnly(!doisValores);
    DBEdit2->setCursor(doisValores ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

TF_FiltroGlobal2::~TF_FiltroGlobal2() = default;

void TF_FiltroGlobal2::Filtro(db::Query& MTable, const QList<std::pair<QString, QString>>& titulos)
{
    const QStringList campos = MTable.fieldNames();
    DBComboBox1->clear();
    for (const auto& [campo, titulo] : titulos)
        if (campos.contains(campo))
            DBComboBox1->addItem(titulo, campo);
    if (DBComboBox1->count() == 0)
        for (const QString& campo : campos)
            DBComboBox1->addItem(campo, campo);
    DBComboBox1->link().refresh();
    CampoDefault = DBComboBox1->itemData(0).toString();
    ParametersValues.assign(MTable.params().begin(), MTable.params().end());
    m_tabela = &MTable;
    m_pronto.reset();
    // The list's parameter values are forgotten however the filter ends.
    const auto esquece = qScopeGuard([this] {
        ParametersValues.clear();
        m_tabela = nullptr;
    });

    if (!Q_Criterio->active())
        Q_Criterio->open();
    Q_Criterio->first();
    OK = false;

    if (ui::showModal(*this) != QDialog::Accepted || !m_pronto)
        return;
    aplicaFiltro(MTable);
}

void TF_FiltroGlobal2::B_OKClick()
{
    if (preparaFiltro())
        accept();
}

bool TF_FiltroGlobal2::preparaFiltro()
{
    using namespace forms::filtro;
    if (!m_tabela)
        return false;
    db::Query& MTable = *m_tabela;

    std::vector<Criterio> criterios;
    Q_Criterio->checkBrowseMode();
    for (Q_Criterio->first(); !Q_Criterio->eof(); Q_Criterio->next())
        criterios.push_back({texto(*Q_Criterio, "CONECTOR"), texto(*Q_Criterio, "CAMPO"),
                             texto(*Q_Criterio, "OPERADOR"), texto(*Q_Criterio, "VALOR1"),
                             texto(*Q_Criterio, "VALOR2")});
    QHash<QString, db::FieldType> campos;
    for (int i = 0; i < MTable.fieldCount(); ++i)
        campos.insert(MTable.fields(i).fieldName(), MTable.fields(i).dataType());

    TextoDividido texto = separaClausulas(MTable.sql());
    // The list's own parameters stay as they are; the filter's take other names.
    const QStringList emUso = db::parameterNames((texto.corpo + texto.cauda).join(QLatin1Char('\n')));
    Condicoes condicoes;
    try {
        condicoes = montaCondicoes(criterios, campos, emUso);
    } catch (const DataInvalida& e) {
        ui::error(e.message());
        aponta(e.onde);
        return false;
    } catch (const CriterioInvalido& e) {
        ui::error(e.onde.linha >= 0 && e.onde.linha < int(criterios.size())
                      ? criterioRecusado(criterios[size_t(e.onde.linha)], e.message())
                      : kErroCriterio + QLatin1Char('\n') + e.message());
        aponta(e.onde);
        return false;
    }
    if (const QString falha = testaCriterio(texto.corpo + condicoes.linhas, condicoes); !falha.isEmpty()) {
        ui::error(erroCriterio(falha));
        return false;
    }
    m_pronto = std::make_unique<FiltroPronto>(FiltroPronto{texto.corpo, texto.cauda, std::move(condicoes)});
    return true;
}

void TF_FiltroGlobal2::aponta(const forms::filtro::PosicaoCriterio& onde)
{
    if (onde.linha < 0 || onde.linha >= Q_Criterio->recordCount())
        return;
    Q_Criterio->moveTo(onde.linha);
    QWidget* controle = onde.valor == 1 ? static_cast<QWidget*>(DBEdit1)
                        : onde.valor == 2 ? static_cast<QWidget*>(DBEdit2)
                                          : static_cast<QWidget*>(DBComboBox1);
    controle->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<ui::DBEdit*>(controle))
        edit->selectAll();
}

void TF_FiltroGlobal2::aplicaFiltro(db::Query& MTable)
{
    const FiltroPronto& pronto = *m_pronto;
    const QStringList anterior = MTable.sql();
    MTable.setSql(pronto.corpo + pronto.condicoes.linhas + pronto.cauda);
    atribuiParametros(MTable.params(), pronto.condicoes);
    try {
        MTable.open();
    } catch (const platform::Error& e) {
        // Rows the test could not reach failed (a conversion, say): the list goes back to its
        // previous text and rows.
        const QString falha = e.message();
        MTable.setSql(anterior);
        atribuiParametros(MTable.params(), {});
        MTable.open();
        ui::error(erroCriterio(falha));
        return;
    }
    OK = true;
}

QString TF_FiltroGlobal2::testaCriterio(const QStringList& texto, const forms::filtro::Condicoes& condicoes)
{
    QStringList teste = texto;
    teste << (condicoes.linhas.isEmpty() ? QStringLiteral("WHERE 1 = 0") : QStringLiteral("AND 1 = 0"));
    QryTeste->setSql(teste);
    atribuiParametros(QryTeste->params(), condicoes);
    QString falha;
    try {
        QryTeste->open();
    } catch (const platform::Error& e) {
        falha = e.message(); // any failure of the text fails the test
    }
    QryTeste->close();
    return falha;
}

void TF_FiltroGlobal2::atribuiParametros(db::Params& destino, const forms::filtro::Condicoes& condicoes) const
{
    for (const db::Param& mantido : ParametersValues)
        if (db::Param* param = destino.findParam(mantido.name()))
            *param = mantido;
    for (const forms::filtro::Valor& valor : condicoes.valores) {
        db::Param& param = destino.paramByName(valor.parametro);
        param.setDataType(valor.tipo);
        param.setValue(valor.valor);
    }
}
