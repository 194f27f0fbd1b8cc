#pragma once

#include "support/qt_printers.h"

#include "platform/kit/componentes.h"
#include "platform/kit/servicos_sefaz.h"
#include "platform/kit/diario_kit.h"
#include "standin/services/sefaz/raiz_teste.h"
#include "standin/services/sefaz/transporte_local.h"

#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Sample documents of the emitter 12.345.678/0001-95 in SP, homologation, issued in March 2024,
// with correct check digits and a numeric code other than the number.
namespace amostra {
// The key of a number of the emitter and kind (model 55, 57, 58; tpEmis digit).
QString chave(int modelo, int numero, int tpEmis = 1);

inline const QString kCnpj = QStringLiteral("12.345.678/0001-95");
inline const QString kChaveMDFe = chave(58, 123);
// A CT-e whose random code is not its number, as the authority requires.
inline const QString kChaveCTe = chave(57, 789);
// A note whose random code is not its number, as the authority requires.
inline const QString kChaveNFe = chave(55, 456);
inline const QString kSenha = QStringLiteral("s3nh@-do-teste");
// One manifest's TX2 with the groups the kit places in its layout; `extras` are appended to the
// main group.
QString tx2MDFe(const QString& chave, const QString& extras = {});
// One note's "INCLUIR"..."SALVAR" block with one item.
QString tx2NFe(const QString& chave, const QString& extras = {});
QString tx2CTe(const QString& chave, const QString& extras = {});
// One consumer's coupon (model 65) to an unidentified consumer, paid in cash with change.
QString tx2NFCe(const QString& chave);
// The emitter's NFC-e security code, as the sample state registered it.
inline const QString kIdCsc = QStringLiteral("000001");
inline const QString kCsc = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
} // namespace amostra

// A fresh authority's stand-in in memory reached through the in-process double of the network
// (its clock at 2024-03-05T14:07:09-03:00, trusting the test root), the kit's journal of this
// test, the kit's INI files in a temporary folder pointing at the stand-in, and a valid test
// certificate issued under the test root (both made once per test program).
class KitFixture : public ::testing::Test
{
public:
    // An authority of a test that trusts the root the test certificates are issued under.
    static void confiarNaRaiz(standin::sefaz::SefazSimulada& autoridade);

protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // LoadConfig with this folder's INI, the emitter's CNPJ and state, and the certificate.
    void configurar(kit::IComponenteKit& componente, const QString& certificado = {}, const QString& senha = {});
    std::unique_ptr<kit::IKitMDFe> mdfe();
    std::unique_ptr<kit::IKitNFe> nfe();
    std::unique_ptr<kit::IKitCTe> cte();
    // A request straight to the authority as the wire brings it (no kit in between, so nothing is
    // refused before it arrives): the kind's service at `autorizador`, the message in its SOAP
    // envelope, `transmissor` on the connection (the emitter's certificate when null). The reply
    // document, or the body of a reply that is none (its HTTP status in `status`).
    QString pedirAutoridade(kit::TipoDocumento tipo, kit::OperacaoSefaz operacao, const QString& mensagem,
                            int* status = nullptr, const QByteArray& tipoConteudo = {},
                            const QSslCertificate& transmissor = QSslCertificate(), const QString& autorizador = QStringLiteral("SVRS"));
    // Converts, signs and sends a manifest; returns the reply.
    QString enviarMDFe(kit::IKitMDFe& componente, const QString& chave, const QString& extras = {});
    // A driver inclusion of the sample manifest as a transmitter sends it: signed with the test
    // certificate, dated by the authority's clock.
    QString eventoCondutor(const QString& nome, const QString& cpf, int sequencia = 1) const;

    QString caminho(const QString& nome) const { return m_pasta.filePath(nome); }
    static QString certificado();
    // The certificate of another company (CNPJ 47.382.915/0001-72, the demo database's company 1),
    // same password, under the same root.
    static QString certificadoOutroCnpj();
    // The emitter's CNPJ in a self-signed certificate: no root the authority trusts issued it.
    static QString certificadoSemRaiz();
    // The root the test certificates are issued under, in the ICP-Brasil root's place.
    static const standin::sefaz::RaizTeste& raiz();
    // A company's certificate of that CNPJ issued under the root (made once per program), and its
    // password: what a server that signs for its clients holds.
    static std::pair<QString, QString> certificadoDaEmpresa(const QString& cnpj);

    QTemporaryDir m_pasta;
    standin::sefaz::SefazEmProcesso m_sefaz;
    kit::DiarioKit m_diario;
    kit::DiarioEmUso m_usoDiario{m_diario};
    QString m_ini;
};

// The text of the first element of that name in a reply ("cStat"); empty when there is none.
QString campoDaResposta(const QString& xml, const QString& nome);

// A text file's content as UTF-8; empty when it cannot be read.
QString lerArquivo(const QString& caminho);

// Runs a program and returns its exit code; its output goes to `saida` when given.
int executar(const QString& programa, const QStringList& argumentos, QString* saida = nullptr);

// The page count pdfinfo reads in a PDF file; -1 when it cannot tell.
int paginasDoArquivoPdf(const QString& arquivo);
