#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "mdfe/U_MDFeDetalheDocCt.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_MDFeDetalheDocNfe.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_ui.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The number in the name is the ID_CTE in the demo data: typing 305 in the id edit has to bring
// this key, and typing the key of 307 has to bring ID_CTE 307.
const QString kChaveCte305 = QStringLiteral("41261247382915000172570010000012051143391160");
const QString kChaveCte307 = QStringLiteral("41261247382915000172570010000012071192273073");
const QString kChaveCte309 = QStringLiteral("41261247382915000172570010000012091777935848");
const QString kChaveCte310 = QStringLiteral("41261247382915000172570010000012101465082280");
// NF-e keys listed among the documents of CT-e 305 and 307 (notes of other emitters).
const QString kNfeDoCte305 = QStringLiteral("41261276543210000198550010000450051532696214");
const QString kNfeDoCte307 = QStringLiteral("41261276543210000198550010000450061594462281");
// Key of the note with ID_NOTA_FISCAL 601. Typed into the key edit, it is stored as "3||601|"
// followed by the key.
const QString kChaveNfe601 = QStringLiteral("41261247382915000172550010000012341564391994");

// The manifest editor around the page: manifest 9 (open, no documents) of the demo data.
class EditorFalso : public mdfe::EditorDocumentos
{
public:
    // The query is opened here because Manifesto is built on it right after the editor and needs a
    // current row. It reads nothing but ID_MDFE, so no other manifest column can be read through
    // this dataset.
    EditorFalso()
    {
        manifestoAtual.setSqlText(QStringLiteral("SELECT ID_MDFE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9"));
        manifestoAtual.open();
    }
    db::DataSet& manifesto() override { return manifestoAtual; }
    // Counts instead of saving. The demo row of manifest 9 already exists, so document rows can
    // point to it without a real save.
    void gravaManifestoAntesDoDetalhe() override { ++gravacoes; }
    QString mascaraCnpj() const override { return {}; }
    void importaDadosCTe() override { ++importacoes; }
    // Notes the group number and deletes nothing, so a test can tell a deletion handed to the
    // editor from one done by the page: in the first case the row is still in the table.
    void excluiRomaneio(const QVariant& r) override { romaneios << r.toInt(); }
    void excluiViagem(const QVariant& v) override { viagens << v.toInt(); }

    db::Query manifestoAtual;
    // The counters are never reset, so a test that works the page several times compares totals.
    // They start at zero in each test because the fixture is built anew.
    int gravacoes = 0;
    int importacoes = 0;
    QList<int> romaneios;
    QList<int> viagens;
};

// The list selection given to Manifesto: company 1 and emitter 0, whatever the list opened in
// SetUp shows.
class SelecaoFalsa : public mdfe::SelecaoLista
{
public:
    QVariant empresaSelecionada() const override { return 1; }
    double emitenteSelecionado() const override { return 0; }
};

// The documents page and its sub-forms around a stand-in editor and the manifest object of its row,
// with the manifest list open as the module has it.
class DocumentosTest : public MDFeTest
{
protected:
    // The order follows the dependencies: the editor holds the query Manifesto works on, Manifesto
    // supplies the documents dataset to the page, and the page's data source feeds the three
    // forms. The page has to know its forms before its grid is configured and the tests start.
    void SetUp() override
    {
        abreLista();
        editor = std::make_unique<EditorFalso>();
        manifesto = std::make_unique<mdfe::Manifesto>(editor->manifestoAtual, selecao);
        pagina = std::make_unique<mdfe::PaginaDocumentos>(*editor, *manifesto->Q_Documentos);
        cte = std::make_unique<TF_MDFeDetalheDocCte>(pagina->DS_Documentos);
        ct = std::make_unique<TF_MDFeDetalheDocCt>(pagina->DS_Documentos);
        nfe = std::make_unique<TF_MDFeDetalheDocNfe>(pagina->DS_Documentos);
        pagina->setSubForms(cte.get(), ct.get(), nfe.get());
        pagina->configuraGridDocumentos();
    }

    // Adds a document on a tab through its sub-form: `preenche` works the form's controls, then
    // "&Grava" is pressed. Returns the dialogs shown meanwhile.
    QStringList inclui(int aba, const std::function<void(QDialog&)>& preenche, int avisos = 0)
    {
        // The tab decides which of the three forms the insert button opens and which MODELO_TIPO
        // the row gets, so it is set before the click.
        pagina->tbcDocumentos->setCurrentIndex(aba);
        ui::ScriptedDialogs dialogos;
        // A refused document can warn twice, once as the edit is left and once on saving, so
        // callers pass 2 for those cases. How many dialogs really came is for the caller to judge
        // from the returned texts.
        for (int i = 0; i < avisos; ++i)
            dialogos.answer(ui::Button::Ok);
        ui::ScriptedModals modais;
        // Runs in place of the user while the form is modal. Accepted is returned even when
        // B_Grava was refused, so a refusal has to be read from the dialogs and the table, not
        // from this result.
        modais.answer([&](QDialog& form) {
            preenche(form);
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        pagina->btnInserirDoc->click();
        // A step still pending means that no form opened. Without this check the expectations
        // inside `preenche` would be skipped without a sound.
        EXPECT_EQ(modais.pending(), 0);
        QStringList textos;
        for (const auto& r : dialogos.records())
            textos << r.text;
        return textos;
    }

    // "MODELO_TIPO|ID_CTE|ID_NOTA_FISCAL|CHAVE_ACESSO" of the manifest's stored documents.
    QStringList gravados()
    {
        // A query of its own sees what reached the table, not what is still being typed. Null
        // columns become empty pieces: a linked CT-e 305 reads "1|305||" plus its key, and a CT-e
        // known by key alone reads "1|||" plus the key.
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT MODELO_TIPO, ID_CTE, ID_NOTA_FISCAL, CHAVE_ACESSO FROM "
                                    "MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = 9 ORDER BY ID_MDFE_DOCUMENTO"));
        q.open();
        QStringList linhas;
        for (q.first(); !q.eof(); q.next())
            linhas << QStringList{q.fields(0).asString(), q.fields(1).asString(), q.fields(2).asString(),
                                  q.fields(3).asString()}
                          .join(QLatin1Char('|'));
        return linhas;
    }

    // Reads and writes the page's current row, so values can be checked before they are stored,
    // and filled without passing through a control and its exit.
    db::Field& campo(const char* nome) { return pagina->Q_Documentos->fieldByName(QLatin1String(nome)); }

    // Members are destroyed from last to first: the forms go before the page whose data source
    // they were built on, and the page before Manifesto and the editor. Changing this order would
    // leave references to destroyed objects during teardown.
    std::unique_ptr<EditorFalso> editor;
    SelecaoFalsa selecao;
    std::unique_ptr<mdfe::Manifesto> manifesto;
    std::unique_ptr<mdfe::PaginaDocumentos> pagina;
    std::unique_ptr<TF_MDFeDetalheDocCte> cte;
    std::unique_ptr<TF_MDFeDetalheDocCt> ct;
    std::unique_ptr<TF_MDFeDetalheDocNfe> nfe;
};

// Follows CT-e 305 from the id edit to the table: its data are copied into the row as the edit is
// left, and saving stores the row with ID_CTE, the key and no ID_NOTA_FISCAL.
TEST_F(DocumentosTest, CTeChosenByIdFillsTheRowAndIsStored)
{
    const QStringList avisos = inclui(mdfe::PaginaDocumentos::AbaCTe, [&](QDialog& form) {
        clica(form, "chkInformarCTe");
        // Ticking the box swaps the locks: the id edit opens and the key edit closes, so in a
        // linked row the key comes from the CT-e and not from typing.
        EXPECT_FALSE(controle<ui::DBEdit>(form, "edtCTe")->isReadOnly());
        EXPECT_TRUE(controle<ui::DBEdit>(form, "edtChaveAcesso")->isReadOnly());
        // The lookup has already run when escreve returns, which is why the fields can be checked
        // on the very next line.
        escreve(form, "edtCTe", QStringLiteral("305"));
        EXPECT_EQ(campo("CHAVE_ACESSO").asString(), kChaveCte305);
        EXPECT_EQ(campo("SERIE").asString(), QStringLiteral("1"));
        EXPECT_EQ(campo("NUMERO_DOCUMENTO").asInteger(), 1205);
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_ID").asInteger(), 3);
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_COD").asInteger(), 4118204);
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_NOM").asString(), QStringLiteral("PARANAGUÁ"));
        EXPECT_EQ(campo("UF").asString(), QStringLiteral("PR"));
        EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA").asFloat(), 530.0) << "sum of the CT-e's cargo quantities";
        EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL_CARGA").asFloat(), 2900.0);
        EXPECT_EQ(campo("INFORMAR_CTE_NFE").asInteger(), 1);
        EXPECT_FALSE(campo("TOMADOR_RAZAO_SOCIAL").asString().isEmpty());
        // The same CT-e again: the row already holds it, so nothing is copied over what was typed.
        campo("PESO_TOTAL_CARGA").setValue(531.0);
        // 531 differs from the 530 of the CT-e on purpose: a second copy would show by bringing
        // the old weight back.
        escreve(form, "edtCTe", QStringLiteral("305"));
        EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA").asFloat(), 531.0);
    });
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gravados(), QStringList{QStringLiteral("1|305||") + kChaveCte305});
    EXPECT_EQ(editor->gravacoes, 1) << "the manifest row is saved before a detail is added";
    // The page remembers the unloading municipality of the row just posted, here 3, to offer it to
    // the next new document.
    EXPECT_DOUBLE_EQ(pagina->ultimoMunicipio, 3);
}

// A CT-e in a situation that bars it is refused by id and by key, and nothing is stored in either
// case.
TEST_F(DocumentosTest, CTeThatTravelsOnNoManifestIsRefused)
{
    // CT-e 310 is put into the situation that the last case expects to be reported as denied. CT-e
    // 309 already counts as cancelled in the demo data.
    database.exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = 310"));
    struct Caso
    {
        const char* nome;
        // Chooses where the value is typed: the id edit, after ticking the box that unlocks it, or
        // the key edit of an unlinked row.
        bool porId;
        QString valor;
        QString aviso;
    };
    // The same CT-e 309 gives two texts. By id it is reported as invalid or not registered, while
    // by key the warning names its situation.
    const std::vector<Caso> casos{
        {"cancelled, by id", true, QStringLiteral("309"), QStringLiteral("CTe inválido ou não cadastrado.")},
        {"cancelled, by key", false, kChaveCte309,
         QStringLiteral("Atenção! CTe cancelado não pode ser vinculado ao MDFe. Por favor, verifique.")},
        {"denied, by key", false, kChaveCte310,
         QStringLiteral("Atenção! CTe denegado não pode ser vinculado ao MDFe. Por favor, verifique.")},
    };
    for (const Caso& c : casos) {
        // The exit warns once, and "&Grava" (which leaves the edit first) stops on the same check.
        const QStringList avisos = inclui(
            mdfe::PaginaDocumentos::AbaCTe,
            [&](QDialog& form) {
                if (c.porId) {
                    clica(form, "chkInformarCTe");
                    escreve(form, "edtCTe", c.valor);
                } else {
                    // No CT-e data are copied in these cases, so a municipality is set by hand.
                    // Otherwise its absence could be what stops the save.
                    campo("MUNICIPIO_DESCARREGAMENTO_ID").setValue(1);
                    escreve(form, "edtChaveAcesso", c.valor);
                }
            },
            2);
        // Stops here when nothing was shown, because first() must not be called on an empty list.
        // The text given on saving is not compared, just the one given on leaving the edit.
        ASSERT_FALSE(avisos.isEmpty()) << c.nome;
        EXPECT_EQ(avisos.first(), c.aviso) << c.nome;
    }
    EXPECT_TRUE(gravados().isEmpty());
}

// Covers the link made from the key side: a known key links the row by itself, an unknown one
// undoes the link, and a row without a link keeps what was typed.
TEST_F(DocumentosTest, KeyTypedIntoUnlinkedRowLinksItAndUnknownKeyUnlinks)
{
    inclui(mdfe::PaginaDocumentos::AbaCTe, [&](QDialog& form) {
        escreve(form, "edtChaveAcesso", kChaveCte307);
        // The box was never clicked: finding the key sets ID_CTE to 307 and INFORMAR_CTE_NFE to 1,
        // and that in turn locks the key edit.
        EXPECT_EQ(campo("ID_CTE").asInteger(), 307);
        EXPECT_EQ(campo("INFORMAR_CTE_NFE").asInteger(), 1);
        EXPECT_TRUE(controle<ui::DBEdit>(form, "edtChaveAcesso")->isReadOnly());
        // Typed over the linked key (as after unlocking it): no CT-e has it, so the link goes.
        campo("CHAVE_ACESSO").setValue(QString(44, QLatin1Char('9')));
        // The key edit is read-only by now, so the field is written directly and the lookup is
        // called by hand, with 0 as the id and the key as what to look for.
        cte->buscaInformacoesCTe(0, QString(44, QLatin1Char('9')));
        EXPECT_TRUE(campo("ID_CTE").isNull());
        EXPECT_TRUE(campo("DATA_EMISSAO").isNull());
        EXPECT_EQ(campo("INFORMAR_CTE_NFE").asInteger(), 0);
        // An unlinked row keeps what was typed when its key matches nothing.
        const QVariant municipio = campo("MUNICIPIO_DESCARREGAMENTO_ID").value();
        const QVariant valorCarga = campo("VALOR_TOTAL_CARGA").value();
        cte->buscaInformacoesCTe(0, QString(44, QLatin1Char('9')));
        EXPECT_EQ(campo("CHAVE_ACESSO").asString(), QString(44, QLatin1Char('9')));
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_ID").value(), municipio);
        EXPECT_EQ(campo("VALOR_TOTAL_CARGA").value(), valorCarga);
        // Gives the comparison of municipalities its meaning, since two null values would be equal
        // as well. It also shows that the municipality copied from CT-e 307 outlives the link, and
        // the save needs one.
        EXPECT_FALSE(municipio.isNull());
    });
    EXPECT_EQ(gravados(), QStringList{QStringLiteral("1|||") + QString(44, QLatin1Char('9'))});
}

// One row that must be refused. It is filled straight in the dataset, so the text comes from the
// check made on saving and not from the exit of an edit.
struct Verificacao
{
    const char* nome;
    int aba;
    std::function<void(db::DataSet&)> preenche;
    QString aviso;
};

// Walks through the checks made on saving, one refused row per case, and ends with a row that
// passes.
TEST_F(DocumentosTest, EveryDocumentRowIsCheckedBeforeItIsStored)
{
    const auto f = [](db::DataSet& d, const char* n, const QVariant& v) {
        d.fieldByName(QLatin1String(n)).setValue(v);
    };
    const QString chave43(43, QLatin1Char('1'));
    const QString chave45(45, QLatin1Char('1'));
    const QString chave44(44, QLatin1Char('1'));
    // A paper CT with everything the save asks for. Each paper case spoils one of its fields
    // afterwards, so the warning can come from that field alone.
    const auto papel = [&](db::DataSet& d) {
        f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 1);
        f(d, "SERIE", QStringLiteral("1"));
        f(d, "DATA_EMISSAO", QDateTime(QDate(2026, 12, 1), QTime()));
        f(d, "VALOR_TOTAL_CARGA", 10.0);
        f(d, "NUMERO_DOCUMENTO", 77);
    };
    using P = mdfe::PaginaDocumentos;
    // Some rows lack more than one thing, and the single expected text shows which check comes
    // first. The NF-e row with a 45-character key has no value either, yet the key is what is
    // named.
    const std::vector<Verificacao> casos{
        {"no municipality", P::AbaCTPapel,
         [&](db::DataSet& d) {
             papel(d);
             // Zero counts as not informed, and the same goes for the value and the number of a
             // paper CT below.
             f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 0);
         },
         QStringLiteral("ATENÇÃO! É necessário informar o Município Descarregamento, por favor verifique.")},
        {"no key", P::AbaCTe, [&](db::DataSet& d) { f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 1); },
         QStringLiteral("ATENÇÃO! É necessário informar a Chave de Acesso, por favor verifique.")},
        {"43-character key", P::AbaCTe,
         [&](db::DataSet& d) {
             f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 1);
             f(d, "CHAVE_ACESSO", chave43);
         },
         QStringLiteral(
             "ATENÇÃO! É necessário informar uma Chave de Acesso com 44 caracteres, por favor verifique.")},
        {"45-character key", P::AbaNFe,
         [&](db::DataSet& d) {
             f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 1);
             f(d, "CHAVE_ACESSO", chave45);
         },
         QStringLiteral(
             "ATENÇÃO! É necessário informar uma Chave de Acesso com 44 caracteres, por favor verifique.")},
        {"linked CT-e without id", P::AbaCTe,
         [&](db::DataSet& d) {
             f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 1);
             // Forty-four characters pass the length check, so what remains to refuse is the
             // ticked link without an ID_CTE.
             f(d, "CHAVE_ACESSO", chave44);
             f(d, "INFORMAR_CTE_NFE", 1);
         },
         QStringLiteral("ATENÇÃO! É necessário informar o CT-e, por favor verifique.")},
        {"linked NF-e without id", P::AbaNFe,
         [&](db::DataSet& d) {
             f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 1);
             f(d, "CHAVE_ACESSO", chave44);
             f(d, "INFORMAR_CTE_NFE", 1);
         },
         QStringLiteral("ATENÇÃO! É necessário informar a NF-e, por favor verifique.")},
        {"NF-e without value", P::AbaNFe,
         [&](db::DataSet& d) {
             f(d, "MUNICIPIO_DESCARREGAMENTO_ID", 1);
             f(d, "CHAVE_ACESSO", chave44);
         },
         QStringLiteral("ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique.")},
        {"paper CT without series", P::AbaCTPapel,
         [&](db::DataSet& d) {
             papel(d);
             f(d, "SERIE", QVariant());
         },
         QStringLiteral("ATENÇÃO! É necessário informar a Série, por favor verifique.")},
        {"paper CT without date", P::AbaCTPapel,
         [&](db::DataSet& d) {
             papel(d);
             f(d, "DATA_EMISSAO", QVariant());
         },
         QStringLiteral("ATENÇÃO! É necessário informar a Data de Emissão, por favor verifique.")},
        {"paper CT without value", P::AbaCTPapel,
         [&](db::DataSet& d) {
             papel(d);
             f(d, "VALOR_TOTAL_CARGA", 0);
         },
         QStringLiteral("ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique.")},
        {"paper CT without number", P::AbaCTPapel,
         [&](db::DataSet& d) {
             papel(d);
             f(d, "NUMERO_DOCUMENTO", 0);
         },
         QStringLiteral("ATENÇÃO! É necessário informar o Número do Documento, por favor verifique.")},
        {"same paper CT on the CT-e tab", P::AbaCTe, papel,
         QStringLiteral("ATENÇÃO! É necessário informar a Chave de Acesso, por favor verifique.")},
    };
    // One Ok is queued per row because the edits are never touched: the warning comes once, when
    // B_Grava is pressed.
    for (const Verificacao& c : casos) {
        const QStringList avisos = inclui(
            c.aba, [&](QDialog&) { c.preenche(*pagina->Q_Documentos); }, 1);
        // The whole list is compared, so a second warning for the same row would fail the case
        // too.
        EXPECT_EQ(avisos, QStringList{c.aviso}) << c.nome;
    }
    EXPECT_TRUE(gravados().isEmpty()) << "no refused row reaches the database";

    // The length is taken after trimming, and the key is stored trimmed.
    const QStringList avisos = inclui(P::AbaCTe, [&](QDialog&) {
        f(*pagina->Q_Documentos, "MUNICIPIO_DESCARREGAMENTO_ID", 1);
        // This value has 46 characters with its two blanks and 44 without them, so it passes only
        // if it is trimmed before it is measured.
        f(*pagina->Q_Documentos, "CHAVE_ACESSO", QStringLiteral(" ") + chave44 + QStringLiteral(" "));
    });
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gravados(), QStringList{QStringLiteral("1|||") + chave44});
}

// Two rows are stored first, and the cases then try documents that clash with them, either
// directly or through the notes a CT-e carries.
TEST_F(DocumentosTest, DocumentsAlreadyInTheManifestAreRefusedAcrossCTeAndNFe)
{
    using P = mdfe::PaginaDocumentos;
    // The returned lambda runs later, inside inclui, so it keeps its own copy of `chave`.
    // Municipality and value are filled before the key is typed, which leaves the NF-e rows with
    // nothing missing but the clash under test.
    const auto porChave = [&](const QString& chave) {
        return [&, chave](QDialog& form) {
            campo("MUNICIPIO_DESCARREGAMENTO_ID").setValue(6);
            campo("VALOR_TOTAL_CARGA").setValue(100.0);
            escreve(form, "edtChaveAcesso", chave);
        };
    };
    // An NF-e typed by hand that CT-e 305 carries, and CT-e 307.
    ASSERT_TRUE(inclui(P::AbaNFe, porChave(kNfeDoCte305)).isEmpty());
    ASSERT_TRUE(inclui(P::AbaCTe, porChave(kChaveCte307)).isEmpty());
    // Each case below is refused because of one of these two rows, so going on without them would
    // prove nothing.
    ASSERT_EQ(gravados().size(), 2);

    struct Caso
    {
        const char* nome;
        int aba;
        QString chave;
        QString erro;
    };
    // The first two cases clash through a CT-e's notes, once from each side: CT-e 305 against its
    // note typed by hand, and a note of CT-e 307 against that CT-e. The other two repeat a stored
    // key.
    const std::vector<Caso> casos{
        {"CT-e carrying an NF-e of the manifest", P::AbaCTe, kChaveCte305,
         QStringLiteral("Atenção! Este CTe contem a NFe Chave ") + kNfeDoCte305 +
             QStringLiteral(" e esta por sua vez, ja está vinculada ao MDFe. Por favor, verifique.")},
        {"NF-e carried by a CT-e of the manifest", P::AbaNFe, kNfeDoCte307,
         QStringLiteral("Atenção! Esta NFe está vinculada ao CTe Chave ") + kChaveCte307 +
             QStringLiteral(" e este por sua vez, ja está vinculado ao MDFe. Por favor, verifique.")},
        {"the same CT-e again", P::AbaCTe, kChaveCte307,
         QStringLiteral("Atenção! Este documento ja está vinculado ao MDFe. Por favor, verifique.")},
        {"the same NF-e again", P::AbaNFe, kNfeDoCte305,
         QStringLiteral("Atenção! Este documento ja está vinculado ao MDFe. Por favor, verifique.")},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(inclui(c.aba, porChave(c.chave), 1), QStringList{c.erro}) << c.nome;
    }
    EXPECT_EQ(gravados().size(), 2);

    // A stored document changed to a key already present is not refused: only new rows are.
    pagina->tbcDocumentos->setCurrentIndex(P::AbaNFe);
    // The form is scripted by hand here because inclui presses the insert button, and this step
    // has to alter the stored row shown on the NF-e tab.
    ui::ScriptedModals modais;
    modais.answer([&](QDialog& form) {
        // This is the key refused as a new NF-e in the second case above, while CT-e 307 is still
        // in the manifest.
        campo("CHAVE_ACESSO").setValue(kNfeDoCte307);
        clica(form, "B_Grava");
        return int(QDialog::Accepted);
    });
    pagina->btnAlterarDoc->click();
    EXPECT_TRUE(gravados().contains(QStringLiteral("3|||") + kNfeDoCte307));
}

// Follows three additions on the NF-e tab: a refused outgoing note, an accepted incoming one, and
// a third that starts from the municipality the second left behind.
TEST_F(DocumentosTest, NFeLinkFollowsTheNoteTypeAndNextDocumentTakesTheLastMunicipality)
{
    using P = mdfe::PaginaDocumentos;
    // "NFe Saída" refuses an outgoing note still in typing.
    QStringList avisos = inclui(
        P::AbaNFe,
        [&](QDialog& form) {
            clica(form, "chkInformarNFe");
            escreve(form, "edtNFe", QStringLiteral("606"));
            // A refused note copies nothing into the row, so the series stays null.
            EXPECT_TRUE(campo("SERIE").isNull());
        },
        2);
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_EQ(avisos.first(), QStringLiteral("NFe inválida ou não cadastrada."));

    // "NFe Entrada" accepts an incoming note in any situation; its data replace a typed loading
    // municipality.
    avisos = inclui(P::AbaNFe, [&](QDialog& form) {
        // These typed values are markers: they have to be gone once the data of note 607 arrive.
        campo("MUNICIPIO_CARREGAMENTO_ID").setValue(2);
        campo("MUNICIPIO_CARREGAMENTO_NOM").setValue(QStringLiteral("Ponta Grossa"));
        clica(form, "chkInformarNFe");
        // The incoming option is picked by position, as the second radio button of the group, so
        // this depends on the order in which the buttons were created.
        auto* entrada = controle<QGroupBox>(form, "rdgTipoNF")->findChildren<QRadioButton*>().at(1);
        entrada->click();
        escreve(form, "edtNFe", QStringLiteral("607"));
        EXPECT_EQ(campo("NUMERO_DOCUMENTO").asInteger(), 45010);
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_NOM").asString(), QStringLiteral("CURITIBA"));
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_ID").asInteger(), 1);
        EXPECT_TRUE(campo("MUNICIPIO_CARREGAMENTO_ID").isNull());
        EXPECT_TRUE(campo("MUNICIPIO_CARREGAMENTO_NOM").isNull());
        EXPECT_DOUBLE_EQ(campo("PESO_TOTAL_CARGA").asFloat(), 4000.0);
    });
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('\n')).toStdString();

    // The next new NF-e starts with the unloading municipality of the one just posted.
    inclui(P::AbaNFe, [&](QDialog& form) {
        EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_ID").asInteger(), 1);
        // The label shows "Curitiba" although note 607 wrote "CURITIBA" into its row: the id is
        // carried over, but the name shown is not that copied text.
        EXPECT_EQ(controle<ui::DBText>(form, "txtMunicipioDescarregamento")->text(),
                  QStringLiteral("Curitiba"));
        escreve(form, "edtChaveAcesso", kChaveNfe601);
    });
    EXPECT_EQ(gravados().size(), 2);
    EXPECT_TRUE(gravados().contains(QStringLiteral("3||601|") + kChaveNfe601));
}

// The same control name takes different values on two forms: a code on the NF-e form and an entity
// id on the paper CT form.
TEST_F(DocumentosTest, RecipientsAreCheckedByIdOrByCode)
{
    using P = mdfe::PaginaDocumentos;
    const QString inativo = QStringLiteral(
        "Atenção! Esse Destinatário encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    // NF-e form: the recipient edit holds the entity code.
    QStringList avisos = inclui(
        P::AbaNFe, [&](QDialog& form) { escreve(form, "edtDestinatario", QStringLiteral("999")); }, 2);
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_EQ(avisos.first(), QStringLiteral("Destinatário inválido ou não cadastrado."));
    avisos = inclui(P::AbaNFe, [&](QDialog& form) {
        escreve(form, "edtDestinatario", QStringLiteral("530"));
        EXPECT_EQ(campo("DESTINATARIO_ID_ENTIDADE").asInteger(), 530);
        EXPECT_EQ(controle<ui::DBText>(form, "txtDestinatario")->text(),
                  QStringLiteral("Cooperativa Agrícola Campos Gerais"));
        // The insert is given up before inclui presses B_Grava, so the accepted recipient leaves
        // no row and the table is still empty at the end.
        pagina->Q_Documentos->cancel();
    });
    // Paper CT form: the recipient edit holds the entity id; entity 23 is inactive.
    avisos = inclui(
        P::AbaCTPapel, [&](QDialog& form) { escreve(form, "edtDestinatario", QStringLiteral("23")); }, 2);
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_EQ(avisos.first(), inativo);
    EXPECT_TRUE(gravados().isEmpty());
}

// Works the CT-e form directly, without the page's insert button, so the test itself puts the
// dataset in insert and shows the form.
TEST_F(DocumentosTest, SearchesWriteIntoTheirEditAndF3RespectsTheLock)
{
    ui::ScriptedModals& modais = modals;
    pagina->Q_Documentos->insert();
    cte->show();
    // F3 on the CT-e edit while the row is unlinked: the edit is read-only, nothing opens.
    cte->chkInformarCTeClick();
    ASSERT_TRUE(cte->edtCTe->isReadOnly());
    QTest::keyClick(cte->edtCTe, Qt::Key_F3);
    EXPECT_TRUE(modais.records().empty());
    // The municipality search writes the chosen city and looks its name, code and state up.
    modais.answer([&](QDialog&) {
        // The search form is reached through its global pointer while it is modal. Santos is
        // municipality 6, and that id is what has to arrive in the row.
        F_PesquisaGlobal5->Word_Search->setText(QStringLiteral("Santos"));
        QTest::keyClick(F_PesquisaGlobal5->Word_Search, Qt::Key_Return);
        return int(QDialog::Accepted);
    });
    QTest::keyClick(cte->edtMunicipio, Qt::Key_F3);
    EXPECT_EQ(modais.records().size(), 1u);
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_ID").asInteger(), 6);
    EXPECT_EQ(campo("MUNICIPIO_DESCARREGAMENTO_NOM").asString(), QStringLiteral("Santos"));
    EXPECT_EQ(campo("UF").asString(), QStringLiteral("SP"));
    // A municipality id of 0 names no city and leaves the code and state as they were.
    cte->show();
    escreve(*cte, "edtMunicipio", QStringLiteral("0"));
    EXPECT_TRUE(campo("MUNICIPIO_DESCARREGAMENTO_NOM").isNull());
    EXPECT_EQ(campo("UF").asString(), QStringLiteral("SP"));
    EXPECT_FALSE(campo("MUNICIPIO_DESCARREGAMENTO_COD").isNull());
    // The row was never meant to be stored: the form is hidden first and the insert is then
    // cancelled, so teardown meets no open row.
    cte->hide();
    pagina->Q_Documentos->cancel();
}

// A new CT-e that is given up still leads to the import, while a given-up NF-e does not.
TEST_F(DocumentosTest, ImportFromTheManifestsCTeFollowsEveryNewCTeEvenAGivenUpOne)
{
    using P = mdfe::PaginaDocumentos;
    editor->manifestoAtual.setCachedUpdates(true);
    editor->manifestoAtual.edit();
    // Both tabs go through identical steps, so a difference in the counter can come from the tab
    // alone.
    for (const int aba : {P::AbaCTe, P::AbaNFe}) {
        pagina->tbcDocumentos->setCurrentIndex(aba);
        ui::ScriptedDialogs dialogos;
        // Queued ahead because the question comes while the page handles the click. Its scope is
        // one turn, so each tab gets its own No.
        dialogos.answer(ui::Button::No);
        ui::ScriptedModals modais;
        modais.answer([&](QDialog& form) {
            clica(form, "B_Sair");
            return int(QDialog::Rejected);
        });
        pagina->btnInserirDoc->click();
        EXPECT_EQ(modais.pending(), 0) << aba;
    }
    // The counter runs across both turns: 1 means the CT-e turn added one and the NF-e turn added
    // none.
    EXPECT_EQ(editor->importacoes, 1) << "after the CT-e tab's addition only";
    EXPECT_TRUE(gravados().isEmpty());
}

// Checks what each tab shows and asks for, then that a row belonging to a romaneio is handed to
// the editor for deletion.
TEST_F(DocumentosTest, TabsShowTheirColumnsAndDeleteGoesByGroup)
{
    struct Caso
    {
        int aba;
        QStringList visiveis;
        // Whether the button that adds a whole viagem or romaneio shows on this tab. Its tooltip
        // is compared just in that case.
        bool inclusao;
        QString dica;
    };
    // The cases refer to these names by index, and the visible ones are collected in this same
    // order before the lists are compared. Moving a name therefore changes the meaning of every
    // index after it.
    const QStringList todas{
        QStringLiteral("grdDocumentosDBTVChaveCte"),    QStringLiteral("grdDocumentosDBTVChaveNfe"),
        QStringLiteral("grdDocumentosDBTVViagem"),      QStringLiteral("grdDocumentosDBTVRomaneio"),
        QStringLiteral("grdDocumentosDBTVUf"),          QStringLiteral("grdDocumentosDBTVCidade"),
        QStringLiteral("grdDocumentosDBTVChaveAcesso"), QStringLiteral("grdDocumentosDBTVSerie"),
        QStringLiteral("grdDocumentosDBTVNumero"),      QStringLiteral("grdDocumentosDBTVDataEmissao"),
        QStringLiteral("grdDocumentosDBTVTotalValor"),  QStringLiteral("grdDocumentosDBTVTotalPeso")};
    // The first and last tabs differ in their first two columns: CT-e key and viagem (0 and 2)
    // against NF-e key and romaneio (1 and 3). The paper tab has no key column and shows series
    // (7) and issue date (9) instead.
    const std::vector<Caso> casos{
        {0,
         {todas[0], todas[2], todas[4], todas[5], todas[6], todas[8], todas[10], todas[11]},
         true,
         QStringLiteral("Incluir Viagem")},
        {1, {todas[4], todas[5], todas[7], todas[8], todas[9], todas[10], todas[11]}, false, QString()},
        {2,
         {todas[1], todas[3], todas[4], todas[5], todas[6], todas[8], todas[10], todas[11]},
         true,
         QStringLiteral("Incluir Romaneio")},
    };
    // Qt reports a child as not visible while its window is hidden, so the button could not be
    // checked without showing the page.
    pagina->show();
    for (const Caso& c : casos) {
        pagina->tbcDocumentos->setCurrentIndex(c.aba);
        QStringList visiveis;
        for (const QString& nome : todas)
            if (pagina->colunaVisivel(nome))
                visiveis << nome;
        EXPECT_EQ(visiveis, c.visiveis) << c.aba;
        EXPECT_EQ(pagina->btnIncluirRomaneioViagem->isVisible(), c.inclusao) << c.aba;
        if (c.inclusao) {
            EXPECT_EQ(pagina->btnIncluirRomaneioViagem->toolTip(), c.dica);
        }
        // The stored type is the tab index plus one: tab 0 asks for type 1, tab 2 for type 3.
        EXPECT_EQ(pagina->Q_Documentos->paramByName(QStringLiteral("MODELO_TIPO")).value().toInt(),
                  c.aba + 1);
    }

    // A row that came with a romaneio goes with the whole romaneio.
    database.exec(
        QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                       "CHAVE_ACESSO, SEQUENCIAL_ROMANEIO) VALUES (90, 9, 3, '") +
        kChaveNfe601 + QStringLiteral("', 501)"));
    // The row went into the table behind the dataset's back, so the query has to run again. The
    // loop ended on tab 2, which asks for type 3, the type of the inserted row.
    pagina->configuraGridDocumentos();
    ASSERT_EQ(pagina->Q_Documentos->recordCount(), 1);
    pagina->btnExcluirDoc->click();
    EXPECT_EQ(editor->romaneios, QList<int>{501});
    EXPECT_EQ(gravados().size(), 1) << "the group delete is the editor's, not the sub-form's";
}

} // namespace
