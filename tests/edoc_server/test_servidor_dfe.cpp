#include "edoc_frame/xml_recebido.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>

namespace {

const QString kChave822 = QStringLiteral("35261212345678000190550010000008221000008221");

// Note 822 of company 2 received from a supplier and opened by the entry-note screen: the manager
// shows the received-document page, whose "Exporta XML" `passo` clicks.
class DFeServidorTest : public ServidorTest
{
protected:
    DFeServidorTest()
    {
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = 822"),
             {{"CHAVE", kChave822}});
        exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL, IMPORTADA, "
                            "ESPECIE, SITUACAO_IMPORTACAO) VALUES (78, 822, 1, 'nfe', 'O')"));
        gerenciador().fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    }

    void guardaXml(const QString& nome, const QByteArray& xml)
    {
        exec(QStringLiteral("INSERT INTO MERVA_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML) "
                            "VALUES (:CHAVE, :NOME, :XML)"),
             {{"CHAVE", kChave822}, {"NOME", nome}, {"XML", xml}});
    }

    // Clicks "Exporta XML" on the page; `salvar` answers the save dialog. Returns the log's lines,
    // one text.
    QString exporta(const std::function<int(QFileDialog&)>& salvar = {})
    {
        QStringList log;
        modals.answer([&](QDialog&) {
            EXPECT_TRUE(gerenciador().paginaAtiva(edoc::TipoPagina::DFe));
            if (salvar)
                modals.answer([&](QDialog& dialogo) {
                    EXPECT_EQ(dialogo.objectName(), QStringLiteral("SalvarXMLDFe"));
                    return salvar(static_cast<QFileDialog&>(dialogo));
                });
            clica(gerenciador(), "btnExporta");
            log = linhasLog();
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarNFe(822);
        EXPECT_EQ(modals.pending(), 0);
        return log.join(QLatin1Char('\n'));
    }

    QTemporaryDir pasta;
};

TEST_F(DFeServidorTest, SemXmlGuardadoDizQueASefazAindaNaoODisponibilizou)
{
    // A row without the XML is no XML either.
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME) VALUES (:CHAVE, 'nfe-822')"),
         {{"CHAVE", kChave822}});
    EXPECT_EQ(exporta(), QStringLiteral("#ff0000|Documento eletrônico ainda não disponibilizado pela Sefaz..."));
    EXPECT_TRUE(mensagens().isEmpty());
}

// The stored XML is written as stored, in the folder the user is in, whatever folders the stored
// zip name carries.
TEST_F(DFeServidorTest, XmlGuardadoESalvoByteAByteNaPastaEscolhida)
{
    // Latin-1 text, a CR LF and a NUL: nothing of it may be re-encoded or cut.
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<nfeProc>A\xe7\xfa") +
                           QByteArray(1, '\0') + QByteArray("car</nfeProc>");
    guardaXml(QStringLiteral("../../fora/nfe-822"), xml);
    QString proposto;
    const QString log = exporta([&](QFileDialog& dialogo) {
        proposto = dialogo.selectedFiles().value(0).section(QLatin1Char('/'), -1);
        dialogo.setDirectory(pasta.path());
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(proposto, QStringLiteral("nfe-822.xml"));
    EXPECT_EQ(log, QStringLiteral("#008000|Documento eletrônico salvo na pasta selecionada..."));
    QFile arquivo(QDir(pasta.path()).filePath(QStringLiteral("nfe-822.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), xml);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(DFeServidorTest, FalhaAoGravarFicaEmVermelhoEODialogoDesistidoNaoGravaNada)
{
    guardaXml(QStringLiteral("nfe-822"), QByteArray("<nfeProc/>"));
    // A folder stands where the file would go.
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("nfe-822.xml")));
    const QString destino = QDir(pasta.path()).filePath(QStringLiteral("nfe-822.xml"));
    QString log = exporta([&](QFileDialog& dialogo) {
        dialogo.selectFile(destino);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(log.startsWith(QStringLiteral("#ff0000|Não foi possível gravar o arquivo ") + destino) &&
                !log.contains(QLatin1Char('\n')))
        << log.toStdString();

    log = exporta([&](QFileDialog&) { return int(QDialog::Rejected); });
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    EXPECT_TRUE(mensagens().isEmpty());
}

TEST(NomeXmlRecebido, SoOUltimoPedacoDoNomeGuardadoViraONomeProposto)
{
    const struct
    {
        const char* guardado;
        const char* proposto;
    } casos[] = {
        {"nfe-822", "nfe-822.xml"},
        {"/etc/passwd", "passwd.xml"},
        {"..\\..\\Windows\\nfe", "nfe.xml"},
        {"~root", "root.xml"},
        {"a\nb", "ab.xml"},
        {"..", "35261212345678000190550010000008221000008221.xml"},
        {"pasta/", "35261212345678000190550010000008221000008221.xml"},
        {"", "35261212345678000190550010000008221000008221.xml"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(edoc::nomeArquivoXmlRecebido(QString::fromUtf8(c.guardado), kChave822), QString::fromUtf8(c.proposto))
            << c.guardado;
}

} // namespace

// The demo's received note (3601, company 1's, from a supplier): the server the demo starts holds
// it, so "Imprime" on the received-documents page prints it there.
TEST_F(ServidorTest, ANotaRecebidaDaDemonstracaoEImpressaPeloServidor)
{
    servicos.semearDocumentosDemo();
    gerenciador().fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    dialogs.answer(ui::Button::Ok);
    QStringList log;
    modals.answer([&](QDialog&) {
        EXPECT_TRUE(gerenciador().paginaAtiva(edoc::TipoPagina::DFe));
        // The page shows the note the buttons act on, and offers nothing but printing and XML.
        auto* grade = gerenciador().findChild<QAbstractItemView*>(QStringLiteral("cxGridDBTVDFe"));
        EXPECT_TRUE(grade && grade->isVisible());
        if (grade) {
            QStringList linha;
            for (int c = 0; c < grade->model()->columnCount(); ++c)
                linha << grade->model()->index(0, c).data().toString();
            EXPECT_TRUE(linha.contains(QStringLiteral("4521"))) << linha.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(linha.contains(QStringLiteral("Fechada")));
        }
        EXPECT_FALSE(gerenciador().findChild<QWidget*>(QStringLiteral("GroupBoxExtras"))->isVisible());
        gerenciador().findChild<QAbstractButton*>(QStringLiteral("btnImprime"))->click();
        log = linhasLog();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(3601);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("informação: Documento impresso na impressora padrão!")});
    const QList<standin::RequisicaoGravada> impressoes = pedidos(QStringLiteral("nfe/imprime"));
    ASSERT_EQ(impressoes.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(impressoes.first().consulta().value(0).second,
              QStringLiteral("52261208765432000103550010000045211045218734"));
}
