/*
 * Exercises the manifest list window on the demo database: opening defaults, status colours,
 * filters, the weight panel, the searches, and the way into the editor. The usual path is to
 * change data by SQL, open the list with abreLista(), act on its controls, and compare the listed
 * ids with the expected ones. Most filter changes show up after B_Localiza is pressed, whereas the
 * status boxes refresh by themselves. Message boxes and modal dialogs are answered from queues
 * that must be filled before the action that opens them.
 */
#include "forms/C_PesquisaGlobal5.h"
#include "forms/U_NumEdit.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe_fixture.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

// Manifests of company 1 in the order the list shows them; 11 and 12 belong to company 2.
// Comparisons with this list check the order as well as the content.
const QList<int> kEmpresa1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Labels and check boxes both draw their text in the WindowText role, so one helper reads the
// colour of either.
QColor corDe(const QWidget* controle)
{
    return controle->palette().color(QPalette::WindowText);
}

// Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the signal is
// sent by hand to run the window's reaction. When the company is not offered, the assertion leaves
// this helper and records the failure.
void escolheEmpresa(TF_MDFe& lista, int codigo)
{
    const int indice = lista.dblEmpresa->findData(double(codigo));
    ASSERT_GE(indice, 0) << codigo;
    lista.dblEmpresa->setCurrentIndex(indice);
    Q_EMIT lista.dblEmpresa->activated(indice);
}

// Answers the search dialog by choosing the row whose first column is `codigo`.
ui::ScriptedModals::Step escolhe(double codigo, QStringList* colunas = nullptr)
{
    // The step runs after escolhe() has returned, so it captures copies. `colunas` is a pointer
    // and must outlive the dialog.
    return [codigo, colunas](QDialog& dialogo) {
        auto& pesquisa = dynamic_cast<TF_PesquisaGlobal5&>(dialogo);
        if (colunas)
            *colunas = pesquisa.Query->fieldNames();
        // The searches name their code column differently, so the name is taken from the query
        // instead of being passed in.
        const QString primeira = pesquisa.Query->fields(0).fieldName();
        EXPECT_TRUE(pesquisa.Query->locate(primeira, codigo)) << codigo;
        return int(QDialog::Accepted);
    };
}

} // namespace

// Checks the state of the window straight after opening, before any filter is touched: company,
// emitter, period, buttons, and the text of computed or formatted columns.
TEST_F(MDFeTest, OpeningListsTheDemoManifestsOfTheSessionCompanyAndItsEmitter)
{
    // A description longer than the list shows.
    exec(QStringLiteral("UPDATE MERVA_FRO.EQUIPAMENTO SET DESCRICAO = 'SCANIA R450 6X2 CAVALO MECÂNICO' "
                        "WHERE CODIGO_EQUIPAMENTO = 701"));
    TF_MDFe& tela = abreLista();

    EXPECT_EQ(tela.windowTitle(), QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    EXPECT_EQ(tela.dblEmpresa->currentText(), QStringLiteral("( 01) Transportes Demonstração Ltda"));
    EXPECT_EQ(tela.empresaSelecionada().toInt(), 1);
    EXPECT_EQ(tela.edtEmitente->GetValue(), 500);
    EXPECT_EQ(tela.lblEmitenteNome->text(), QStringLiteral("Transportes Demonstração Ltda"));
    EXPECT_EQ(idsListados(), kEmpresa1);
    // The opening period covers the last 20 days up to today, both dates counted from the current
    // date.
    EXPECT_EQ(tela.edtDataInicial->date(), QDate::currentDate().addDays(-20));
    EXPECT_EQ(tela.edtDataFinal->date(), QDate::currentDate());
    EXPECT_FALSE(tela.toolButtonVisible(tela.B_Filtro));
    EXPECT_FALSE(tela.toolButtonVisible(tela.B_Print));
    EXPECT_TRUE(tela.toolButtonVisible(tela.B_eDoc));
    EXPECT_EQ(tela.B_eDoc->text(), QStringLiteral("e&Doc"));
    for (QLabel* filtro : {tela.txtMotorista, tela.txtVeiculo, tela.txtMDFe})
        EXPECT_EQ(filtro->text(), QStringLiteral("<Todos>"));

    // In process and typing both read as open.
    EXPECT_EQ(texto(6, "SITUACAO_DESCRICAO"), QStringLiteral("Aberto"));
    EXPECT_EQ(texto(5, "SITUACAO_DESCRICAO"), QStringLiteral("Denegado"));
    // Values show two decimals and weights three, with a dot for thousands and a comma for
    // decimals.
    EXPECT_EQ(texto(8, "TOTAL_VALOR_MERCADORIA_TRANSP"), QStringLiteral("167.000,00"));
    EXPECT_EQ(texto(8, "TOTAL_PESO_BRUTO_CARGA"), QStringLiteral("53.000,000"));
    // The description set above has 31 characters, so exactly its last letter is cut.
    EXPECT_EQ(texto(1, "VEICULO1_NOME"), QStringLiteral("SCANIA R450 6X2 CAVALO MECÂNIC")); // 30 characters
    EXPECT_EQ(texto(1, "VEICULO2_PROPRIETARIO"), QStringLiteral("TRANSPORTES DEMONSTRAÇÃO LTDA"));
    EXPECT_EQ(texto(3, "CODIGO_PRODUTO"), QStringLiteral("2002"));
    EXPECT_EQ(texto(3, "EMITENTE_CODIGO_ENTIDADE"), QStringLiteral("500"));
    EXPECT_EQ(texto(3, "EMITENTE_PAIS"), QStringLiteral("BRASIL"));
    EXPECT_EQ(texto(3, "SELECAO"), QStringLiteral("0"));
    EXPECT_EQ(lista().MainTable->fieldByName(QStringLiteral("CEP_INICIAL")).editMask(),
              QStringLiteral("00000-000"));
    EXPECT_TRUE(lista().B_Altera->isEnabled());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    // Opening must not raise a message box, which nobody here would have answered.
    EXPECT_TRUE(dialogs.records().empty());
}

// The check boxes double as the colour legend, so the rows are compared with the colour of the
// matching box instead of a second list of colours.
TEST_F(MDFeTest, StatusBoxesTakeCaptionAndColourFromTheStatusProcedureAndColourTheRows)
{
    TF_MDFe& tela = abreLista();

    EXPECT_EQ(tela.ckbAbertos->text(), QStringLiteral("Abertos"));
    EXPECT_EQ(tela.ckbEmitidos->text(), QStringLiteral("Emitidos"));
    // Asked with "R": the procedure keeps an unknown letter such as "G" as it is.
    EXPECT_EQ(tela.ckbDenegados->text(), QStringLiteral("Denegados"));
    EXPECT_EQ(tela.ckbCancelados->text(), QStringLiteral("Cancelados"));
    EXPECT_EQ(tela.ckbEncerrados->text(), QStringLiteral("Encerrados"));
    EXPECT_EQ(corDe(tela.ckbAbertos), QColor(Qt::black));
    EXPECT_EQ(corDe(tela.ckbEmitidos), QColor(Qt::blue));
    EXPECT_EQ(corDe(tela.ckbDenegados), QColor(QStringLiteral("darkorange")));
    EXPECT_EQ(corDe(tela.ckbCancelados), QColor(Qt::red));
    EXPECT_EQ(corDe(tela.ckbEncerrados), QColor(Qt::darkGreen));
    EXPECT_TRUE(tela.ckbAbertos->font().bold());

    ui::DataSetModel& modelo = *tela.grdMDFe->dataModel();
    // In Fatal mode the tester aborts as soon as the model breaks Qt's model rules, so it guards
    // the reads below as well.
    QAbstractItemModelTester tester(&modelo, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Each status is represented at least once. Manifests 6 and 9 must both take the open colour,
    // though one is in process and the other in typing.
    const QList<std::pair<int, const QCheckBox*>> casos = {
        {1, tela.ckbEncerrados}, {2, tela.ckbEmitidos}, {4, tela.ckbCancelados},
        {5, tela.ckbDenegados},  {6, tela.ckbAbertos},  {9, tela.ckbAbertos},
    };
    const QList<int> ids = idsListados();
    for (const auto& [id, caixa] : casos) {
        const int linha = int(ids.indexOf(id));
        // First, middle and later columns are sampled, because the colour has to cover the row and
        // not one cell.
        for (int coluna : {0, 5, 11}) {
            const QModelIndex celula = modelo.index(linha, coluna);
            EXPECT_EQ(modelo.data(celula, Qt::ForegroundRole).value<QColor>(), corDe(caixa))
                << "manifesto " << id << " coluna " << coluna;
        }
    }
}

// Stores a known local time, works out the emitter state's clock from the database, and compares
// it with the cell's display text. The edit role must still return the stored time.
TEST_F(MDFeTest, TheIssueReadsOnTheEmitterStatesClockWhateverTheMachinesZone)
{
    // The issue is a DATE on the machine's clock; the list shows it on the clock of the emitter's
    // state, as the editor's authorisation and the DAMDFE.
    const QDateTime gravada(QDate::currentDate(), QTime(14, 7, 9));
    // Today's date keeps manifest 3 within the list's opening period; an older one would leave no
    // row to look at.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = :DATA WHERE ID_MDFE = 3"), {{"DATA", gravada}});
    const QString fuso = valor(QStringLiteral("SELECT ES.FUSO_HORARIO FROM MERVA_FIS.V_MDFE M JOIN MERVA_MAT.ESTADO ES "
                                              "ON ES.UF = M.EMITENTE_UF WHERE M.ID_MDFE = 3"))
                             .toString();
    // Takes hours from positions 1 and 2 and minutes from 4 and 5, leaving the sign for later. A
    // text such as "-03:00" gives 3 * 3600 + 0 = 10800, negated when the expected time is built.
    const int segundos = fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60;
    // toInt() gives 0 for text it cannot read, so a missing or malformed zone stops the test here
    // instead of being compared as UTC.
    ASSERT_NE(segundos, 0) << fuso.toStdString();
    // toOffsetFromUtc() keeps the instant and changes the clock it is read on, which is what the
    // list is expected to do.
    const QDateTime noEstado = gravada.toOffsetFromUtc(fuso.startsWith(QLatin1Char('-')) ? -segundos : segundos);

    TF_MDFe& tela = abreLista();
    auto* grade = tela.findChild<ui::DBGrid*>(QStringLiteral("grdMDFe"));
    ASSERT_NE(grade, nullptr);
    const ui::DataSetModel& modelo = *grade->dataModel();
    const QModelIndex celula = modelo.index(int(idsListados().indexOf(3)), modelo.columnNamed(QStringLiteral("DBTVEmissao")));
    ASSERT_TRUE(celula.isValid());
    EXPECT_EQ(modelo.data(celula, Qt::DisplayRole).toString(), noEstado.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    // Only what is shown: the record keeps the database's value.
    EXPECT_EQ(modelo.data(celula, Qt::EditRole).toDateTime(), gravada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// One filter situation. `prepara` runs on the open list and may change data or controls; the
// refresh comes afterwards, so it need not press B_Localiza itself.
struct CasoFiltro
{
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // and underscores.
    const char* nome;
    std::function<void(MDFeTest&, TF_MDFe&)> prepara;
    QList<int> esperado;
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct. It
// has to stay in the namespace of CasoFiltro, where the lookup finds it.
void PrintTo(const CasoFiltro& caso, std::ostream* os)
{
    *os << caso.nome;
}

// The cases are lambdas outside the fixture and receive it as MDFeTest&. They cast it to this
// class to reach sql(), which is valid because the test body passes an object of a class derived
// from FiltroTest.
class FiltroTest : public MDFeTest, public ::testing::WithParamInterface<CasoFiltro>
{
public:
    // Calls the fixture's statements from a case.
    void sql(const QString& texto, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        exec(texto, valores);
    }
};

// Opens the list first and prepares the case second, so a case sees the opening defaults and
// changes just what it names. Whatever a control refreshed on its own, the click on B_Localiza
// decides the result.
TEST_P(FiltroTest, ListsTheManifestsThatPassEveryCondition)
{
    TF_MDFe& tela = abreLista();
    GetParam().prepara(*this, tela);
    tela.B_Localiza->click();
    EXPECT_EQ(idsListados(), GetParam().esperado);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Brings the five status boxes to exactly the given set; an empty set unticks them all. Boxes
// already in the right state are left alone, since click() toggles. It is used instead of
// setChecked() so that the window reacts as it does to the user.
void somente(TF_MDFe& tela, std::initializer_list<QCheckBox*> marcadas)
{
    for (QCheckBox* caixa :
         {tela.ckbAbertos, tela.ckbEmitidos, tela.ckbDenegados, tela.ckbCancelados, tela.ckbEncerrados})
        if (caixa->isChecked() != (std::find(marcadas.begin(), marcadas.end(), caixa) != marcadas.end()))
            caixa->click();
}

// The cases cover each filter alone, then the limits between them: emitter against company,
// allowed companies, a missing status, and key against paper number. Expected ids refer to the
// demo data.
INSTANTIATE_TEST_SUITE_P(
    Lista, FiltroTest,
    ::testing::Values(
        CasoFiltro{"padrao", [](MDFeTest&, TF_MDFe&) {}, kEmpresa1},
        CasoFiltro{"emitente_zero_nao_lista_nada",
                   [](MDFeTest&, TF_MDFe& t) { t.edtEmitente->SetValue(0); }, {}},
        CasoFiltro{"emitente_de_outra_empresa", [](MDFeTest&, TF_MDFe& t) { t.edtEmitente->SetValue(501); }, {}},
        CasoFiltro{"outra_empresa_e_seu_emitente", [](MDFeTest&, TF_MDFe& t) { escolheEmpresa(t, 2); },
                   {11, 12}},
        CasoFiltro{"sem_empresa_todas_as_permitidas",
                   [](MDFeTest&, TF_MDFe& t) {
                       // A null key stands for no company chosen. Emitter 501 then finds manifests
                       // 11 and 12 of company 2, because the user is allowed that company.
                       t.dblEmpresa->setKeyValue(QVariant());
                       t.edtEmitente->SetValue(501);
                   },
                   {11, 12}},
        CasoFiltro{"sem_empresa_nunca_uma_nao_permitida",
                   [](MDFeTest& f, TF_MDFe& t) {
                       // The permission is withdrawn while the list is already open, so the empty
                       // result shows that a refresh checks permissions anew and does not rely on
                       // what was loaded earlier.
                       static_cast<FiltroTest&>(f).sql(
                           QStringLiteral("DELETE FROM MERVA.USUARIO_EMPRESA WHERE CODIGO_EMPRESA = 2"));
                       t.dblEmpresa->setKeyValue(QVariant());
                       t.edtEmitente->SetValue(501);
                   },
                   {}},
        CasoFiltro{"abertos_desmarcado", [](MDFeTest&, TF_MDFe& t) { t.ckbAbertos->click(); }, {1, 2, 3, 4, 5}},
        CasoFiltro{"nenhuma_situacao", [](MDFeTest&, TF_MDFe& t) { somente(t, {}); }, {}},
        CasoFiltro{"so_abertos_com_processando_e_sem_situacao",
                   [](MDFeTest& f, TF_MDFe& t) {
                       // A manifest without a status must count as open: 9 still appears among 6
                       // to 10 when just that box is ticked.
                       static_cast<FiltroTest&>(f).sql(
                           QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = NULL WHERE ID_MDFE = 9"));
                       somente(t, {t.ckbAbertos});
                   },
                   {6, 7, 8, 9, 10}},
        CasoFiltro{"so_emitidos", [](MDFeTest&, TF_MDFe& t) { somente(t, {t.ckbEmitidos}); }, {2, 3}},
        CasoFiltro{"so_denegados_pela_letra_G", [](MDFeTest&, TF_MDFe& t) { somente(t, {t.ckbDenegados}); },
                   {5}},
        CasoFiltro{"so_cancelados", [](MDFeTest&, TF_MDFe& t) { somente(t, {t.ckbCancelados}); }, {4}},
        CasoFiltro{"so_encerrados", [](MDFeTest&, TF_MDFe& t) { somente(t, {t.ckbEncerrados}); }, {1}},
        CasoFiltro{"motorista_101", [](MDFeTest&, TF_MDFe& t) { t.edtMotorista->SetValue(101); },
                   {1, 2, 6, 7, 8}},
        CasoFiltro{"motorista_102", [](MDFeTest&, TF_MDFe& t) { t.edtMotorista->SetValue(102); }, {2, 4, 5}},
        CasoFiltro{"veiculo_704_no_primeiro", [](MDFeTest&, TF_MDFe& t) { t.edtVeiculo->SetValue(704); },
                   {3, 5, 10}},
        CasoFiltro{"veiculo_703_no_terceiro", [](MDFeTest&, TF_MDFe& t) { t.edtVeiculo->SetValue(703); },
                   {1, 2, 4, 6, 7, 8}},
        CasoFiltro{"numero_105", [](MDFeTest&, TF_MDFe& t) { t.edtMDFe->SetValue(105); }, {5}},
        // Manifest 3 carries an NF-e whose key holds 000001234 at 26 to 34; 10 a paper CT 1234.
        CasoFiltro{"embarcado_pela_chave_e_pelo_numero_em_papel",
                   [](MDFeTest&, TF_MDFe& t) { t.edtCTeEmbarcado->SetValue(1234); }, {3, 10}},
        CasoFiltro{"embarcado_com_chave_vale_a_chave",
                   [](MDFeTest& f, TF_MDFe& t) {
                       // The new key holds 000005555 at 26 to 34 while the paper number says 1234.
                       // Searching for 5555 must therefore find manifest 9 by its key.
                       static_cast<FiltroTest&>(f).sql(QStringLiteral(
                           "INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                           "CHAVE_ACESSO, NUMERO_DOCUMENTO) VALUES (90, 9, 3, "
                           "'41261247382915000172550010000055551564391994', 1234)"));
                       t.edtCTeEmbarcado->SetValue(5555);
                   },
                   {9}},
        CasoFiltro{"numero_em_papel_nao_conta_quando_ha_chave",
                   [](MDFeTest& f, TF_MDFe& t) {
                       // The same row as in the previous case, now searched by its paper number.
                       // Manifest 9 must stay out, because a document with a key is judged by the
                       // key.
                       static_cast<FiltroTest&>(f).sql(QStringLiteral(
                           "INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                           "CHAVE_ACESSO, NUMERO_DOCUMENTO) VALUES (90, 9, 3, "
                           "'41261247382915000172550010000055551564391994', 1234)"));
                       t.edtCTeEmbarcado->SetValue(1234);
                   },
                   {3, 10}},
        CasoFiltro{"varios_filtros_juntos",
                   [](MDFeTest&, TF_MDFe& t) {
                       // Driver 101 alone gives 1, 2, 6, 7 and 8. Ticking open and issued drops
                       // the closed manifest 1, which leaves 2, 6, 7 and 8: the conditions combine
                       // with AND.
                       t.edtMotorista->SetValue(101);
                       t.edtVeiculo->SetValue(702);
                       somente(t, {t.ckbAbertos, t.ckbEmitidos});
                   },
                   {2, 6, 7, 8}}),
    [](const ::testing::TestParamInfo<CasoFiltro>& info) { return std::string(info.param.nome); });

// Places four manifests around the limits of a period and moves the dates over them, then switches
// the period off and on again.
TEST_F(MDFeTest, ThePeriodIncludesBothEndDatesAndIsIgnoredWhenUnticked)
{
    const auto data = [this](int id, const QDateTime& quando) {
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = :d WHERE ID_MDFE = :id"),
             {{"d", quando}, {"id", id}});
    };
    // Manifest 1 lies a day before the period of 10 to 11 March, 2 on its first instant, 3 on its
    // last second, and 4 on the midnight just after it. That period must give 2 and 3.
    data(1, QDateTime(QDate(2024, 3, 9), QTime(12, 0)));
    data(2, QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    data(3, QDateTime(QDate(2024, 3, 11), QTime(23, 59, 59)));
    data(4, QDateTime(QDate(2024, 3, 12), QTime(0, 0)));
    TF_MDFe& tela = abreLista();
    // The four dates from 2024 lie outside the opening period, so the other six manifests remain.
    EXPECT_EQ(idsListados(), QList<int>({5, 6, 7, 8, 9, 10}));

    struct Caso
    {
        QDate inicio, fim;
        QList<int> esperado;
    };
    const Caso casos[] = {
        {QDate(2024, 3, 10), QDate(2024, 3, 11), {2, 3}},
        {QDate(2024, 3, 11), QDate(2024, 3, 11), {3}},
        {QDate(2024, 3, 9), QDate(2024, 3, 12), {1, 2, 3, 4}},
        {QDate(2024, 3, 13), QDate(2024, 3, 20), {}},
    };
    for (const Caso& caso : casos) {
        tela.edtDataInicial->setDate(caso.inicio);
        tela.edtDataFinal->setDate(caso.fim);
        tela.B_Localiza->click();
        EXPECT_EQ(idsListados(), caso.esperado) << caso.inicio.toString().toStdString();
    }

    // Unticking only locks the dates; the next refresh ignores them.
    tela.ckbPeriodo->click();
    // The list is still the empty one of the last case. Unlike a status box, the period box does
    // not refresh by itself.
    EXPECT_EQ(idsListados(), QList<int>({}));
    EXPECT_FALSE(tela.edtDataInicial->isEnabled());
    // The two date fields are checked through different properties: the first for being disabled,
    // the second for being read-only.
    EXPECT_TRUE(tela.edtDataFinal->isReadOnly());
    tela.B_Localiza->click();
    EXPECT_EQ(idsListados(), kEmpresa1);

    tela.ckbPeriodo->click();
    EXPECT_TRUE(tela.edtDataInicial->isEnabled());
    EXPECT_FALSE(tela.edtDataFinal->isReadOnly());
    EXPECT_EQ(tela.edtDataInicial->palette().color(QPalette::Base), QColor(Qt::white));
}

// No B_Localiza here: the click on the box itself must reload the list, both when it is unticked
// and when it is ticked again.
TEST_F(MDFeTest, StatusBoxesRefreshTheListAtOnce)
{
    TF_MDFe& tela = abreLista();
    tela.ckbEncerrados->click();
    EXPECT_EQ(idsListados(), QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 10}));
    tela.ckbEncerrados->click();
    EXPECT_EQ(idsListados(), kEmpresa1);
}

// Compares the panel with worked weights: above the tolerance, without any vehicle, and right at
// the limit for a company that has no tolerance stored.
TEST_F(MDFeTest, WeightPanelComparesTheDocumentsWithTheVehiclesCapacityAndTolerance)
{
    TF_MDFe& tela = abreLista();
    struct Painel
    {
        QString total, capacidade, tolerada, percentual, excesso;
        QColor cor;
        // The defaulted comparison lets one EXPECT_EQ check five texts and the colour together.
        bool operator==(const Painel&) const = default;
    };
    const auto painel = [&tela] {
        return Painel{tela.lblPesoTotalKG->text(),
                      tela.lblCapacidadeKG->text(),
                      tela.lblCapacidadeToleranciaKG->text(),
                      tela.lblCapacidadeToleranciaPercentual->text(),
                      tela.lblPesoExcedidoKG->text(),
                      corDe(tela.lblPesoExcedidoKG)};
    };
    // The excess label is navy while the weight is within the limit and red as soon as there is an
    // excess.
    const QColor marinho(0, 0, 128);

    // 5 % over 50 t, carrying 53 t.
    vaiPara(8);
    // 50,000 kg plus 5 % allows 52,500 kg, so 53,000 kg exceeds it by 500 kg. The excess counts
    // from the tolerated capacity, not from the bare one.
    EXPECT_EQ(painel(), (Painel{QStringLiteral("53.000,000 Kg"), QStringLiteral("50.000,000 Kg"),
                                QStringLiteral("52.500,000 Kg"), QStringLiteral("(5,000) %"),
                                QStringLiteral("500,000 Kg"), QColor(Qt::red)}));
    // No vehicle and no document.
    vaiPara(9);
    // Without a vehicle the weights fall to zero, but the percentage stays, as it belongs to the
    // company and not to the manifest.
    EXPECT_EQ(painel(),
              (Painel{QStringLiteral("0,000 Kg"), QStringLiteral("0,000 Kg"), QStringLiteral("0,000 Kg"),
                      QStringLiteral("(5,000) %"), QStringLiteral("0,000 Kg"), marinho}));
    EXPECT_EQ(tela.lblPesoTotal->text(), QStringLiteral("Peso Total"));
    EXPECT_EQ(tela.lblCapacidadeTolerancia->text(), QStringLiteral("Cap. + Tolerância"));
    EXPECT_EQ(tela.grbDemonstrativoPeso->title(), QStringLiteral(" Demonstrativo de Peso "));

    // Company 2 has no tolerance: 1 % counts, the label shows what is stored.
    exec(QStringLiteral(
        "UPDATE MERVA_FRO.EQUIPAMENTO SET CAPACIDADE_KG = 10000 WHERE CODIGO_EQUIPAMENTO = 704"));
    // With 10,000 kg and 1 % the limit is 10,100 kg. That exact weight is still allowed, one gram
    // more turns the label red, and 9,000 kg shows zero instead of a negative excess.
    const struct
    {
        double peso;
        QString excesso;
        QColor cor;
    } casos[] = {
        {10100.0, QStringLiteral("0,000 Kg"), marinho},
        {10100.001, QStringLiteral("0,001 Kg"), QColor(Qt::red)},
        {9000.0, QStringLiteral("0,000 Kg"), marinho},
    };
    // Choosing the company does not reload the list, so manifest 12 becomes reachable after the
    // click on B_Localiza inside the loop.
    escolheEmpresa(tela, 2);
    for (const auto& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE_DOCUMENTO SET PESO_TOTAL_CARGA = :p WHERE ID_MDFE = 12"),
             {{"p", caso.peso}});
        tela.B_Localiza->click();
        vaiPara(12);
        EXPECT_EQ(tela.lblCapacidadeKG->text(), QStringLiteral("10.000,000 Kg"));
        EXPECT_EQ(tela.lblCapacidadeToleranciaKG->text(), QStringLiteral("10.100,000 Kg"));
        EXPECT_EQ(tela.lblCapacidadeToleranciaPercentual->text(), QStringLiteral("(0,000) %"));
        EXPECT_EQ(tela.lblPesoExcedidoKG->text(), caso.excesso) << caso.peso;
        EXPECT_EQ(corDe(tela.lblPesoExcedidoKG), caso.cor) << caso.peso;
    }
}

// Covers a company with a default emitter and one without parameters, and checks that the listed
// rows stay as they were after the first choice.
TEST_F(MDFeTest, ChoosingACompanyLoadsItsDefaultEmitterWithoutRefreshing)
{
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (8, 'Sem Parâmetros')"));
    exec(QStringLiteral("INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('MERVA', 8)"));
    TF_MDFe& tela = abreLista();
    // Companies 1 and 2 plus the new company 8, which the user has just been granted.
    ASSERT_EQ(tela.dblEmpresa->count(), 3);

    escolheEmpresa(tela, 2);
    EXPECT_EQ(tela.edtEmitente->GetValue(), 501);
    EXPECT_EQ(tela.lblEmitenteNome->text(), QStringLiteral("Transportes Demonstração Ltda - Filial Santos"));
    EXPECT_EQ(tela.Q_Empresa->fieldByName(QStringLiteral("UF")).asString(), QStringLiteral("SP"));
    // Still company 1's manifests under company 2's name: the list follows at the next refresh.
    EXPECT_EQ(idsListados(), kEmpresa1);

    escolheEmpresa(tela, 8);
    // Without a default the emitter must be cleared; keeping 501 would pair company 8 with another
    // company's emitter.
    EXPECT_EQ(tela.edtEmitente->GetValue(), 0);
    EXPECT_TRUE(tela.lblEmitenteNome->text().isEmpty());
    EXPECT_TRUE(dialogs.records().empty());
}

// Goes through the four filter searches by keyboard, then checks when a key press opens nothing
// and what a cancelled search leaves behind. The total of opened dialogs near the end depends on
// all earlier steps.
TEST_F(MDFeTest, F3OpensTheFilterSearchesAndTheChosenCodeIsLookedUp)
{
    TF_MDFe& tela = abreLista();

    QStringList colunas;
    modals.answer(escolhe(102, &colunas));
    QTest::keyClick(tela.edtMotorista, Qt::Key_F3);
    EXPECT_EQ(colunas,
              QStringList({QStringLiteral("Código"), QStringLiteral("CPF"), QStringLiteral("Nome")}));
    // The chosen code lands in the field, and the name beside it is looked up as if the code had
    // been typed.
    EXPECT_EQ(tela.edtMotorista->GetValue(), 102);
    EXPECT_EQ(tela.txtMotorista->text(), QStringLiteral("Marcos Antônio Ribeiro"));

    modals.answer(escolhe(704, &colunas));
    QTest::keyClick(tela.edtVeiculo, Qt::Key_F3);
    EXPECT_EQ(colunas, QStringList({QStringLiteral("Código"), QStringLiteral("Descrição"),
                                    QStringLiteral("Placa"), QStringLiteral("RNTRC")}));
    EXPECT_EQ(tela.txtVeiculo->text(), QStringLiteral("VOLVO VM 270 TRUCK BAÚ"));

    // The number search lists the selected company's manifests only.
    modals.answer([](QDialog& dialogo) {
        auto& pesquisa = dynamic_cast<TF_PesquisaGlobal5&>(dialogo);
        EXPECT_EQ(pesquisa.Query->recordCount(), 10);
        // The choice is located by the "Número" column, hence a step of its own instead of
        // escolhe(), which goes by the first column. Number 105 is manifest 5, as the key in the
        // expected text shows.
        EXPECT_TRUE(pesquisa.Query->locate(QStringLiteral("Número"), 105));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(tela.edtMDFe, Qt::Key_F3);
    // The issue reads on the emitter state's clock, as the list beside it.
    const QString fuso = valor(QStringLiteral("SELECT ES.FUSO_HORARIO FROM MERVA_FIS.V_MDFE M JOIN MERVA_MAT.ESTADO ES "
                                              "ON ES.UF = M.EMITENTE_UF WHERE M.ID_MDFE = 5"))
                             .toString();
    // The zone text is turned into signed seconds: "-03:00" would give (3 * 3600 + 0) * -1 =
    // -10800.
    const int segundos = (fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60) *
                         (fuso.startsWith(QLatin1Char('-')) ? -1 : 1);
    const QString emissao = valor(QStringLiteral("SELECT DATA_EMISSAO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 5"))
                                .toDateTime()
                                .toOffsetFromUtc(segundos)
                                .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(tela.txtMDFe->text(), QStringLiteral("Série: 001 -  Chave: 5 -  Data Emissão: ") + emissao);

    // The emitter's search runs even with its button disabled; the driver's checks its button.
    tela.b_emitente->setEnabled(false);
    tela.btnMotorista->setEnabled(false);
    // A single answer is queued for the three key presses that follow, since just the emitter's F3
    // may open a dialog.
    modals.answer(escolhe(501));
    QTest::keyClick(tela.edtEmitente, Qt::Key_F3);
    EXPECT_EQ(tela.edtEmitente->GetValue(), 501);
    EXPECT_EQ(tela.lblEmitenteNome->text(), QStringLiteral("Transportes Demonstração Ltda - Filial Santos"));
    QTest::keyClick(tela.edtMotorista, Qt::Key_F3);
    QTest::keyClick(tela.edtMotorista, Qt::Key_F4);
    // Driver, vehicle, number and emitter make four. F3 on the driver field with its button
    // disabled and F4 added none.
    EXPECT_EQ(modals.records().size(), 4u);

    // A cancelled search changes nothing.
    tela.btnMotorista->setEnabled(true);
    modals.answer(int(QDialog::Rejected));
    tela.btnMotorista->click();
    // The code chosen at the start of the test is still there after the rejected dialog.
    EXPECT_EQ(tela.edtMotorista->GetValue(), 102);
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Types codes into the filter fields in turn and checks the label, the message and the focus after
// leaving. The cases share one window, so the checks have to tell one case's messages from the
// earlier ones.
TEST_F(MDFeTest, LeavingAFilterCodeLooksItUpAndReportsWhatIsWrong)
{
    // An employee still working whose entity was deactivated.
    exec(QStringLiteral(
        "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME, CODIGO_FUNCAO) "
        "VALUES (105, 23, 'SÉRGIO MOREIRA LIMA', 2)"));
    TF_MDFe& tela = abreLista();
    // `mensagem` is left empty where leaving the field must stay silent; `voltaOFoco` marks the
    // cases in which the focus has to return to the field.
    struct Caso
    {
        const char* nome;
        TNumEdit* edit;
        QLabel* rotulo;
        double codigo;
        QString texto;
        QString mensagem;
        bool voltaOFoco;
    };
    const Caso casos[] = {
        {"motorista",
         tela.edtMotorista,
         tela.txtMotorista,
         101,
         QStringLiteral("João Carlos Pereira"),
         {},
         false},
        {"motorista_zero", tela.edtMotorista, tela.txtMotorista, 0, QStringLiteral("<Todos>"), {}, false},
        {"motorista_desconhecido", tela.edtMotorista, tela.txtMotorista, 999, QStringLiteral("<Todos>"),
         QStringLiteral("informação: ATENÇÃO: Código do Motorista inválido!"), false},
        {"motorista_demitido", tela.edtMotorista, tela.txtMotorista, 104, QStringLiteral("<Todos>"),
         QStringLiteral("informação: ATENÇÃO: Código do Motorista inválido!"), false},
        {"motorista_inativo", tela.edtMotorista, tela.txtMotorista, 105,
         QStringLiteral("Sérgio Moreira Lima"),
         QStringLiteral(
             "erro: Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! "),
         true},
        {"veiculo_desconhecido", tela.edtVeiculo, tela.txtVeiculo, 999, QStringLiteral("<Todos>"),
         QStringLiteral("informação: ATENÇÃO: Código do Veículo inválido!"), false},
        {"veiculo_inativo", tela.edtVeiculo, tela.txtVeiculo, 705, QStringLiteral("<Todos>"),
         QStringLiteral("informação: ATENÇÃO: Código do Veículo inválido!"), false},
        {"veiculo_zero", tela.edtVeiculo, tela.txtVeiculo, 0, QStringLiteral("<Todos>"), {}, false},
        {"mdfe_desconhecido", tela.edtMDFe, tela.txtMDFe, 999, QStringLiteral("<Todos>"),
         QStringLiteral("informação: ATENÇÃO: MDFe inválido!"), false},
        {"mdfe_de_outra_empresa", tela.edtMDFe, tela.txtMDFe, 2, QStringLiteral("<Todos>"),
         QStringLiteral("informação: ATENÇÃO: MDFe inválido!"), false},
        {"emitente_desconhecido", tela.edtEmitente, tela.lblEmitenteNome, 999, QString(), {}, false},
        {"emitente_sem_mdfe", tela.edtEmitente, tela.lblEmitenteNome, 530, QString(), {}, false},
        {"emitente",
         tela.edtEmitente,
         tela.lblEmitenteNome,
         501,
         QStringLiteral("Transportes Demonstração Ltda - Filial Santos"),
         {},
         false},
    };
    for (const Caso& caso : casos) {
        // The records pile up over the cases, so the count taken here marks where this case's
        // messages begin.
        const size_t antes = dialogs.records().size();
        // An answer is queued just for cases that expect a message; a leftover one would be given
        // to some later dialog.
        if (!caso.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        digita(caso.edit, caso.codigo);
        EXPECT_EQ(caso.rotulo->text(), caso.texto) << caso.nome;
        // The typed code stays in the field even when it is rejected; the label alone shows that
        // nothing was found.
        EXPECT_EQ(caso.edit->GetValue(), caso.codigo) << caso.nome;
        const QStringList todas = mensagens();
        EXPECT_EQ(todas.mid(int(antes)), caso.mensagem.isEmpty() ? QStringList() : QStringList{caso.mensagem})
            << caso.nome;
        EXPECT_EQ(QApplication::focusWidget() == caso.edit, caso.voltaOFoco) << caso.nome;
        if (caso.voltaOFoco)
            caso.edit->SetValue(0); // so that leaving it again says nothing
    }

    // Emitter 501 was accepted in the last case. After its entity is deactivated the same code
    // must be refused, so the lookup reads the database again instead of remembering the earlier
    // result.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 11"));
    dialogs.answer(ui::Button::Ok);
    digita(tela.edtEmitente, 501);
    EXPECT_EQ(mensagens().last(),
              QStringLiteral("erro: Atenção! Esse Emitente encontra-se inativado no Sistema. "
                             "Verificar o Cadastro de Entidades! "));
    EXPECT_EQ(QApplication::focusWidget(), tela.edtEmitente);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Three ways into the editor are tried without an emitter and must end in the same message;
// deleting the current row must work all the same.
TEST_F(MDFeTest, NewAndAlterNeedAnEmitterWhileDeleteDoesNot)
{
    TF_MDFe& tela = abreLista();
    tela.edtEmitente->SetValue(0);
    dialogs.answer(ui::Button::Ok);
    tela.B_Novo->click();
    dialogs.answer(ui::Button::Ok);
    tela.B_Altera->click();
    dialogs.answer(ui::Button::Ok);
    // The signal is sent directly, without a real mouse event; it must pass the same emitter check
    // as the button.
    Q_EMIT tela.grdMDFe->doubleClicked(tela.grdMDFe->currentIndex());
    // Comparing the whole list proves that each attempt gave this one message and nothing more.
    EXPECT_EQ(mensagens(), QStringList(3, QStringLiteral("informação: Atenção! Informe o Emitente!")));
    EXPECT_TRUE(modals.records().empty());

    // The listed rows stay until the next refresh; delete asks and removes the current one.
    vaiPara(9);
    // Answering No comes first, so that the row still exists for the confirmed delete that
    // follows.
    dialogs.answer(ui::Button::No);
    tela.B_Exclui->click();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9")).toInt(), 1);
    dialogs.answer(ui::Button::Yes);
    tela.B_Exclui->click();
    EXPECT_EQ(dialogs.records().back().kind, ui::DialogKind::Confirmation);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9")).toInt(), 0);
    EXPECT_FALSE(idsListados().contains(9));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Edits manifest 8 twice, once by the button and once by a double click, with one scripted step
// that checks and saves inside the open editor.
TEST_F(MDFeTest, AlterOpensTheEditorOnTheCurrentRowAndRefreshesAfterwards)
{
    TF_MDFe& tela = abreLista();
    vaiPara(8);
    // Counts how often the step really ran. Its checks sit inside the dialog and would pass
    // unnoticed if the editor never opened.
    int vistos = 0;
    const auto editor = [&](QDialog& dialogo) {
        ++vistos;
        EXPECT_EQ(&dialogo, F_MDFeDetalhe.data());
        EXPECT_EQ(dialogo.windowTitle(),
                  QStringLiteral("Detalhes Manifesto Eletrônico de Documentos Fiscais - MDFe"));
        // The editor works on the list's own dataset, not on a copy. What it changes is the list's
        // current row, which must already be in edit state when the dialog appears.
        EXPECT_EQ(F_MDFeDetalhe->MainTable.data(), lista().MainTable);
        EXPECT_EQ(lista().MainTable->state(), db::DataSetState::Edit);
        EXPECT_EQ(lista().MainTable->fieldByName(QStringLiteral("ID_MDFE")).asInteger(), 8);
        lista()
            .MainTable->fieldByName(QStringLiteral("INFORMACAO_COMPLEMENTAR"))
            .setAsString(QStringLiteral("novo"));
        // Saving has to happen here, while the dialog is open; returning Accepted merely ends it.
        F_MDFeDetalhe->B_Grava->click();
        return int(QDialog::Accepted);
    };
    modals.answer(editor);
    tela.B_Altera->click();
    EXPECT_EQ(valor(QStringLiteral("SELECT INFORMACAO_COMPLEMENTAR FROM MERVA_FIS.MDFE WHERE ID_MDFE = 8")),
              QVariant(QStringLiteral("novo")));

    // A double click on the grid does the same.
    vaiPara(8);
    modals.answer(editor);
    Q_EMIT tela.grdMDFe->doubleClicked(tela.grdMDFe->currentIndex());
    EXPECT_EQ(vistos, 2);
    // No edit may stay open on the shared dataset after the editor is left.
    EXPECT_EQ(lista().MainTable->state(), db::DataSetState::Browse);
    EXPECT_EQ(idsListados(), kEmpresa1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MDFeTest, TheListCreatesAndFreesTheOneEditor)
{
    {
        // Built directly inside a block, not through abreLista(), so that the window is destroyed
        // at the closing brace and the effect on the editor can be seen.
        TF_MDFe tela;
        ASSERT_TRUE(F_MDFeDetalhe);
        EXPECT_EQ(F_MDFeDetalhe->objectName(), QStringLiteral("F_MDFeDetalhe"));
        // Without a parent, Qt's object tree does not delete the editor; the list has to do it.
        EXPECT_EQ(F_MDFeDetalhe->parent(), nullptr);
    }
    // The global pointer must read as null once the list is gone, not keep the address of a
    // deleted dialog.
    EXPECT_FALSE(F_MDFeDetalhe);
}

// The list as it shows on the demo database: the grid drawn inside the window, the current
// manifest's row in the selection colour across the grid and no other row in it.
TEST_F(MDFeTest, ThePictureOfTheListShowsTheCurrentManifestSelected)
{
    TF_MDFe& tela = abreLista();
    // A set size gives the grid room for the checks below, which require the current row to lie in
    // the visible area.
    tela.resize(1280, 720);
    vaiPara(8);
    // Pending layout and paint events have to run before the picture is taken, or it could show
    // the window before the resize and the move to manifest 8.
    QApplication::processEvents();
    const QImage imagem = tela.grab().toImage();
    ASSERT_FALSE(imagem.isNull());

    ui::DBGrid& grade = *tela.grdMDFe;
    // The picture covers the whole window, so the grid's area is converted to window coordinates.
    // They are used as pixel positions, which presumes a device pixel ratio of 1.
    const QRect areaDaGrade(grade.viewport()->mapTo(&tela, QPoint(0, 0)), grade.viewport()->size());
    ASSERT_TRUE(imagem.rect().contains(areaDaGrade));
    const int atual = grade.currentIndex().row();
    ASSERT_EQ(idsListados().value(atual), 8);
    ASSERT_TRUE(grade.viewport()->rect().contains(grade.visualRect(grade.currentIndex())));
    ASSERT_GE(grade.model()->rowCount(), 2);

    // The colour most of a row's pixels have inside the grid's visible area, as "#rrggbb".
    const auto corDaLinha = [&](int linha) {
        const QRect celula = grade.visualRect(grade.model()->index(linha, 0));
        // Widens the first cell to the full width of the visible area, moves it to window
        // coordinates and clips it there, so a partly hidden row does not count pixels outside the
        // grid.
        const QRect faixa = QRect(celula.topLeft(), QSize(grade.viewport()->width(), celula.height()))
                                .translated(areaDaGrade.topLeft())
                                .intersected(areaDaGrade);
        QHash<QRgb, int> contagem;
        for (int y = faixa.top(); y <= faixa.bottom(); ++y)
            for (int x = faixa.left(); x <= faixa.right(); ++x)
                ++contagem[imagem.pixel(x, y)];
        QRgb maisVista = 0;
        // The most frequent colour is taken because text and grid lines bring in others. Starting
        // from 0 is harmless: value() gives 0 for a colour not counted, so the first entry
        // replaces it unless that colour really occurs.
        for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
            if (it.value() > contagem.value(maisVista))
                maisVista = it.key();
        return QColor(maisVista).name();
    };
    // The palette has separate selection colours for active and inactive windows. Which one was
    // painted depends on whether the test window has the activation, so that is asked first.
    const QString selecao =
        grade.palette()
            .color(grade.isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight)
            .name();
    EXPECT_EQ(corDaLinha(atual), selecao);
    // One other row is enough for the contrast: the first, or the second when the current row is
    // the first. This is why at least two rows were required above.
    const int outra = atual == 0 ? 1 : 0;
    EXPECT_NE(corDaLinha(outra), selecao);
}
