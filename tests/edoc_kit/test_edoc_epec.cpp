#include "edoc_kit/U_eDoc_Nativo.h"
#include "edoc_fixture.h"
#include "edoc_server/U_eDocContingenciaEPEC.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QTextEdit>

namespace {

// The kit-mode manager's NF-e resolve behind the EPEC list: it checks the ticked notes.
TEST_F(EdocTest, TheEpecListHandsTheTickedNotesToTheKitModeResolve)
{
    TF_eDoc_Nativo& gerenciador = criaGerenciador();
    exec(QStringLiteral("DELETE FROM MERVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4"));
    for (const auto& [id, situacao] : {std::pair{7901, "P"}, std::pair{7902, "R"}})
        exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                            "NUMERO_DOCUMENTO, DATA_EMISSAO, CODIGO_EMPRESA, FORMA_EMISSAO, ID_ENTIDADE_DEST) "
                            "VALUES (:id, 1, :s, 1, :id, SYSDATE, 1, 4, 1)"),
             {{"id", id}, {"s", QString::fromLatin1(situacao)}});
    EXPECT_EQ(gerenciador.codigoEmpresaEPEC(), 1);
    TF_eDocContingenciaEPEC lista(gerenciador);
    lista.b_localizaClick();
    ASSERT_EQ(lista.Q_Nota->recordCount(), 2);

    // The rejected note is ticked by default: the resolve refuses the run.
    dialogs.answer(ui::Button::Ok);
    lista.B_GravaClick();
    EXPECT_TRUE(mensagens().last().contains(QStringLiteral("Somente é permitido resolver NFe em Processamento")))
        << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 7901")).toString(),
              QStringLiteral("P"));
    EXPECT_TRUE(lista.RichProgresso->toPlainText().endsWith(QStringLiteral("Processo Concluído")));

    // Only the note in process ticked: the resolve's checks pass; the rejected note is left alone.
    ASSERT_TRUE(lista.Q_Nota->locate(QStringLiteral("ID_NOTA_FISCAL"), 7902));
    lista.Q_Nota->edit();
    lista.Q_Nota->fieldByName(QStringLiteral("SEL")).setAsInteger(0);
    lista.Q_Nota->post();
    const qsizetype avisos = mensagens().size();
    lista.B_GravaClick();
    EXPECT_EQ(mensagens().size(), avisos) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 7902")).toString(),
              QStringLiteral("R"));
}

} // namespace
