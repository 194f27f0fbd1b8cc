#include "frame/U_MERVA.h"
#include "platform/ui/message_dialogs.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QPushButton>

namespace {

// The server-mode manager opens on its NFS-e page for the notes the service-invoice screen hands
// over, and sends them through the server: the lot, the manual key step, the consult by handle.
TEST_F(ServidorTest, TheNFSePageSendsTheHandedOverInvoicesThroughTheServer)
{
    LimpaClausulaIn(18);
    InsereClausulaIn(18, 851);
    InsereClausulaIn(18, 852);
    int chavesManuais = 0;
    modals.answer([&](QDialog&) {
        EXPECT_TRUE(gerenciador().paginaNFSeVisivel());
        for (int i = 0; i < 2; ++i)
            modals.answer([&](QDialog&) {
                ++chavesManuais;
                return int(QDialog::Rejected);
            });
        clica(gerenciador(), "btnEnvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFSe(18);
    EXPECT_EQ(chavesManuais, 2);
    const auto envios = pedidos(QStringLiteral("nfse/envia"));
    ASSERT_EQ(envios.size(), 1);
    const QStringList lote = envios.first().valorCorpo(QStringLiteral("arquivo")).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lote.mid(0, 2), (QStringList{"formato=tx2", "padrao=TecnoNFSe"}));
    EXPECT_EQ(lote.count(QStringLiteral("INCLUIRRPS")), 2);
    for (int id : {851, 852})
        EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :i"), {{"i", id}})
                      .toString(),
                  QStringLiteral("A"))
            << id;
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
