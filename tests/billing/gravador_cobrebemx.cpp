#include "gravador_cobrebemx.h"

#include <deque>
#include <memory>
#include <utility>

namespace teste_cobrebemx {

using namespace billing::cobrebemx;

QString Passo::texto() const
{
    if (membro.endsWith(QLatin1String("()")))
        return membro;
    return membro + QStringLiteral(" = ") + (secreto ? QStringLiteral("***") : valor.toString());
}

class ContaCorrenteGravada : public IContaCorrente
{
public:
    explicit ContaCorrenteGravada(GravadorCobreBemX& gravador) : m_gravador(gravador) {}

    void define(Conta membro, const QVariant& valor) override
    {
        m_passos.push_back({nome(membro), valor, secreto(membro)});
    }

    QString MascaraNossoNumero() override
    {
        m_passos.push_back({QStringLiteral("MascaraNossoNumero()"), m_gravador.mascaraNossoNumero});
        return m_gravador.mascaraNossoNumero;
    }

    void LimpaDocumentosCobranca() override
    {
        m_documentos.clear();
        m_passos.push_back({QStringLiteral("DocumentosCobranca.Clear()"), {}});
    }

    IDocumentoCobranca& AdicionaDocumentoCobranca() override
    {
        m_passos.push_back({QStringLiteral("DocumentosCobranca.Add()"), {}});
        return m_documentos.emplace_back(m_passos);
    }

    void ImprimeBoletosSemPreview() override
    {
        m_passos.push_back({QStringLiteral("ImprimeBoletosSemPreview()"), {}});
        m_gravador.m_impressoes.push_back(std::exchange(m_passos, {}));
    }

private:
    class DocumentoGravado : public IDocumentoCobranca
    {
    public:
        explicit DocumentoGravado(std::vector<Passo>& passos) : m_passos(passos) {}

        void define(Documento membro, const QVariant& valor) override
        {
            m_passos.push_back({nome(membro), valor});
        }

        void AdicionaEnderecoEmailSacado(const QString& Nome, const QString& Endereco) override
        {
            m_passos.push_back({QStringLiteral("Documento.EnderecosEmailSacado.Add()"), {}});
            m_passos.push_back({QStringLiteral("Documento.EnderecoEmailSacado.Nome"), Nome});
            m_passos.push_back({QStringLiteral("Documento.EnderecoEmailSacado.Endereco"), Endereco});
        }

    private:
        std::vector<Passo>& m_passos;
    };

    GravadorCobreBemX& m_gravador;
    std::vector<Passo> m_passos;
    std::deque<DocumentoGravado> m_documentos; // a deque keeps the references handed out
};

GravadorCobreBemX::GravadorCobreBemX()
{
    instalaFabrica([this] { return std::make_unique<ContaCorrenteGravada>(*this); });
}

GravadorCobreBemX::~GravadorCobreBemX()
{
    instalaFabrica({});
}

QStringList GravadorCobreBemX::textos(const std::vector<Passo>& passos)
{
    QStringList lista;
    for (const Passo& passo : passos)
        lista << passo.texto();
    return lista;
}

} // namespace teste_cobrebemx
