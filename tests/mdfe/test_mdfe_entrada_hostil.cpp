#include "forms/C_FiltroGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Text a user may type, by mistake or on purpose, into every search and filter field of the
// workspace: it is a value, bound to its statement, and never part of the statement's text. No
// search fails with a database error, and nothing is written.

namespace {

QStringList textosHostis()
{
    return {QStringLiteral("'"),
            QStringLiteral("x' OR '1' = '1"),
            QStringLiteral("'; DELETE FROM MERVA_FIS.MDFE; --"),
            QStringLiteral("/* nada"),
            QStringLiteral("*/ --"),
            QStringLiteral("\"MDFE\""),
            QStringLiteral(":VALOR_PESQUISA :1"),
            QStringLiteral("::"),
            QString(QChar(0)) + QStringLiteral("SP"),
            QStringLiteral("%_\\"),
            QStringLiteral("'a', 'b'"),
            QString(2000, QLatin1Char('z'))};
}

class EntradaHostilTest : public MDFeTest
{
protected:
    void SetUp() override
    {
        abreLista();
        m_antes = situacao();
    }

    void TearDown() override
    {
        EXPECT_EQ(situacao(), m_antes) << "nothing is written by a search";
        for (const QString& m : mensagens())
            EXPECT_FALSE(m.contains(QLatin1String("ORA-")) || m.contains(QLatin1String("token")))
                << m.toStdString();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    }

    // What the manifests and their documents hold.
    QString situacao()
    {
        return valor(QStringLiteral("SELECT COUNT(*) || '/' || SUM(ID_MDFE) || '/' || MAX(SITUACAO_MDFE) || '/' || "
                                    "(SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO) FROM MERVA_FIS.MDFE"))
            .toString();
    }

    // Every hostile text searched with every operator on every column of the dialog now shown.
    void atacaPesquisa(TF_PesquisaGlobal5& p)
    {
        for (int coluna = 0; coluna < p.ComboBox1->count(); ++coluna) {
            p.ComboBox1->setCurrentIndex(coluna);
            for (int operador = 0; operador < p.ComboBox2->count(); ++operador) {
                p.ComboBox2->setCurrentIndex(operador);
                for (const QString& texto : textosHostis()) {
                    p.Word_Search->setText(texto);
                    p.B_Localiza->click();
                }
            }
        }
        ++m_pesquisas;
    }

    // Clicks a button that opens the search dialog, and attacks it.
    void pesquisaPor(QWidget& form, const char* botao)
    {
        modals.answer([&](QDialog& dialogo) {
            atacaPesquisa(dynamic_cast<TF_PesquisaGlobal5&>(dialogo));
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(controle<QAbstractButton>(form, botao)->isEnabled()) << botao;
        clica(form, botao);
        EXPECT_EQ(modals.pending(), 0) << botao << " opened no search";
    }

    int m_pesquisas = 0;

private:
    QString m_antes;
};

TEST_F(EntradaHostilTest, TheListsSearchesAndFilterTakeAnyTextAsAValue)
{
    for (const char* botao : {"b_emitente", "btnMotorista", "btnVeiculo", "btnMDFe"})
        pesquisaPor(lista(), botao);
    EXPECT_EQ(m_pesquisas, 4);

    // The filter: each hostile text under every operator, on every text column at once.
    QStringList colunasDeTexto;
    for (const QString& nome : lista().MainTable->fieldNames())
        if (lista().MainTable->fieldByName(nome).dataType() == db::FieldType::String)
            colunasDeTexto << nome;
    ASSERT_FALSE(colunasDeTexto.isEmpty());
    for (const char* operador : {"CONTENDO", "DENTRO", "IGUAL", "MAIOR", "ENTRE"}) {
        for (const QString& texto : textosHostis()) {
            modals.answer([&](QDialog& dialogo) {
                auto& f = static_cast<TF_FiltroGlobal2&>(dialogo);
                // The dialog offers the last filter's criteria again: this one starts without them.
                while (!f.Q_Criterio->isEmpty())
                    f.Q_Criterio->remove();
                for (const QString& coluna : colunasDeTexto) {
                    const int campo = f.DBComboBox1->findData(coluna);
                    if (campo < 0)
                        continue;
                    f.nbInsert->click();
                    f.DBComboBox1->setCurrentIndex(campo);
                    Q_EMIT f.DBComboBox1->activated(campo);
                    const int op = f.DBComboBox2->findText(QLatin1String(operador));
                    f.DBComboBox2->setCurrentIndex(op);
                    Q_EMIT f.DBComboBox2->activated(op);
                    for (ui::DBEdit* edit : {f.DBEdit1, f.DBEdit2}) {
                        if (edit->isReadOnly())
                            continue;
                        edit->setFocus();
                        edit->selectAll();
                        edit->insert(texto); // as typed or pasted; a NUL has no key to type it

                    }
                }
                f.B_OK->click();
                return int(QDialog::Accepted);
            });
            lista().grdMDFe->setFocus();
            QTest::keyClick(lista().grdMDFe, Qt::Key_F, Qt::ControlModifier);
            ASSERT_EQ(modals.pending(), 0);
        }
    }
}

TEST_F(EntradaHostilTest, TheEditorsSearchesTakeAnyTextAsAValueTheStateOneIncluded)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        for (const char* botao :
             {"btnPesquisaCategoria", "btnProdutoPredominante", "btnClassificacaoFiscal", "btnVeiculo"})
            pesquisaPor(ed, botao);
        // The postal-code searches take the state typed in the manifest, whatever it holds.
        for (const QString& uf : textosHostis()) {
            lista().MainTable->fieldByName(QStringLiteral("UF_CARREGAMENTO_INICIAL")).setValue(uf);
            lista().MainTable->fieldByName(QStringLiteral("UF_DESCARREGAMENTO_FINAL")).setValue(uf);
            modals.answer([&](QDialog& dialogo) {
                auto& p = dynamic_cast<TF_PesquisaGlobal5&>(dialogo);
                EXPECT_TRUE(p.Query->isEmpty()) << "no city is in the state " << uf.left(20).toStdString();
                return int(QDialog::Rejected);
            });
            clica(ed, "btnCEP_INICIAL");
            pesquisaPor(ed, "btnCEPFinal");
        }
        if (lista().MainTable->inEditOrInsert())
            lista().MainTable->cancel();
        clica(ed, "B_Sair");
    });
    EXPECT_EQ(m_pesquisas, 4 + int(textosHostis().size()));
}

} // namespace
